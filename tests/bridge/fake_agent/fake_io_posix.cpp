#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "fake_io.h"

namespace fake_agent {

void prepare_streams() {
  ::signal(SIGPIPE, SIG_IGN);
}

std::filesystem::path own_directory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool write_stdout(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void close_stdout() {
  ::close(STDOUT_FILENO);
}

void write_stderr(std::string_view bytes) {
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, bytes.data(), bytes.size());
}

std::string read_all_stdin() {
  std::string all;
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace fake_agent
