// The sparvel-simdesk tool's commands, each taking the words after its name.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace simdesk::tool {

using Words = std::vector<std::string>;

// A command used the wrong way; main prints the message and exits with 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

extern const char* const kHelpText;

int run_set(const std::filesystem::path& dir, const Words& words);
int run_show(const std::filesystem::path& dir, const Words& words);

}  // namespace simdesk::tool
