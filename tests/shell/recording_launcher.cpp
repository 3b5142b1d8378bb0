#include "recording_launcher.h"

#include "shell/open_url.h"

namespace shell_test {

std::vector<std::string>& launched_addresses() {
  static std::vector<std::string> addresses;
  return addresses;
}

}  // namespace shell_test

namespace shell {

void launch_default_handler(std::string_view address) {
  shell_test::launched_addresses().emplace_back(address);
}

}  // namespace shell
