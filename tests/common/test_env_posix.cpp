#include <pthread.h>
#include <stdlib.h>

#include "test_env.h"

namespace test_env {

void set_diag(const std::optional<std::string>& value, const char* name) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

void set_diag_invalid(const char* name) {
  setenv(name, "1\xFF", 1);
}

std::optional<std::string> this_thread_name() {
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace test_env
