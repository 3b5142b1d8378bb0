// Stands in for the desktop's URL launcher: remembers every address handed to it.
#pragma once

#include <string>
#include <vector>

namespace shell_test {

std::vector<std::string>& launched_addresses();

}  // namespace shell_test
