#include <cstdlib>
#include <string_view>

#include "common/diag_flag.h"
#include "common/utf8.h"

namespace common {

bool diag_mode_from_env() {
  const char* value = std::getenv("SPARVEL_DIAG");
  if (value == nullptr) return false;
  const std::string_view text(value);
  return is_valid_utf8(text) && text == "1";
}

}  // namespace common
