#include <cstdlib>
#include <string_view>

#include "common/diag_flag.h"
#include "common/utf8.h"

namespace common {
namespace {

bool switch_on_in_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  const std::string_view text(value);
  return is_valid_utf8(text) && text == "1";
}

}  // namespace

bool diag_mode_from_env() {
  return switch_on_in_env("SPARVEL_DIAG");
}

bool put_back_mode_from_env() {
  return switch_on_in_env(kPutBackVariable);
}

}  // namespace common
