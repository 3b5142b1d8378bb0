#include <cerrno>
#include <system_error>

#include "common/fatal.h"

namespace common {

std::string last_system_error() {
  return system_error_text(errno);
}

std::string system_error_text(int code) {
  return std::system_category().message(code);
}

}  // namespace common
