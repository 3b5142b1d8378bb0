// An agent that misbehaves on purpose, started by the bridge in place of sparvel-hook. Told by its
// environment what to do:
//   REL_FAKE_OUTPUT      a file whose bytes it writes to standard output first
//   REL_FAKE_LONG_LINE   then a line of that many "a" bytes and "\n"
//   REL_FAKE_AFTER       then the bytes of this file
//   REL_FAKE_STUCK=1     it holds both low-level hooks on the stand-in desktop, swallowing every
//                        key and reporting it as the agent does, and never exits once its input
//                        ends (only a signal ends it)
// Otherwise it reads its input to the end, says {"event":"bye"} and exits with 0. Started only to
// put back (SPARVEL_PUT_BACK=1), as after an end by force, it says "bye" and exits with 0 at once.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "simdesk/desktop.h"
#include "simdesk/paths.h"

namespace {

void write_all(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void write_file_named_by(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path) return;
  std::ifstream in(path, std::ios::binary);
  write_all(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void write_long_line() {
  const char* count = std::getenv("REL_FAKE_LONG_LINE");
  if (!count) return;
  std::size_t left = std::stoull(count);
  const std::string block(1 << 20, 'a');
  while (left > 0) {
    std::size_t n = std::min(left, block.size());
    write_all(block.substr(0, n));
    left -= n;
  }
  write_all("\n");
}

simdesk::Verdict swallow_and_report(std::uint32_t message, std::uint32_t vk) {
  bool down = message == 0x0100 || message == 0x0104;
  write_all(std::string("{\"down\":") + (down ? "true" : "false") +
            ",\"event\":\"key\",\"vk\":" + std::to_string(vk) + "}\n");
  return simdesk::Verdict::swallow;
}

simdesk::Verdict swallow_mouse(std::uint32_t, bool, std::uint64_t) {
  return simdesk::Verdict::swallow;
}

void hold_hooks(simdesk::Desktop& desktop) {
  desktop.install_keyboard_hook(swallow_and_report);
  desktop.install_mouse_hook(swallow_mouse);
  simdesk::ThreadMessage message;
  while (desktop.get_message(message) != 0) {
  }
}

void read_input_to_end() {
  char buffer[4096];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

int main() {
  ::signal(SIGPIPE, SIG_IGN);
  const char* put_back = std::getenv("SPARVEL_PUT_BACK");
  if (put_back && std::string(put_back) == "1") {
    write_all("{\"event\":\"bye\"}\n");
    return 0;
  }
  write_file_named_by("REL_FAKE_OUTPUT");
  write_long_line();
  write_file_named_by("REL_FAKE_AFTER");
  const char* stuck = std::getenv("REL_FAKE_STUCK");
  if (stuck && std::string(stuck) == "1") {
    simdesk::Desktop desktop(simdesk::desk_dir());
    std::thread hooks([&desktop] { hold_hooks(desktop); });
    read_input_to_end();
    for (;;) ::pause();
  }
  read_input_to_end();
  write_all("{\"event\":\"bye\"}\n");
  return 0;
}
