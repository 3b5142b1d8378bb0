// The floor for the agent's start and stop: a program that only says ready, waits for one line
// (or the end of its input) on the same pipes and says bye. No desktop, no settings, no threads.
#include <unistd.h>

#include <string_view>

namespace {

void say(std::string_view line) {
  while (!line.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
    if (written <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main() {
  say("{\"event\":\"ready\"}\n");
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
  }
  say("{\"event\":\"bye\"}\n");
  return 0;
}
