#include <stdlib.h>

#include "test_env.h"

namespace test_env {

void set_diag(const std::optional<std::string>& value) {
  if (value) {
    setenv("SPARVEL_DIAG", value->c_str(), 1);
  } else {
    unsetenv("SPARVEL_DIAG");
  }
}

void set_diag_invalid() {
  setenv("SPARVEL_DIAG", "1\xFF", 1);
}

}  // namespace test_env
