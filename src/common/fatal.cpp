#include "common/fatal.h"

#include <cstdio>
#include <exception>

namespace common {

void fatal(const std::string& message) {
  throw FatalError(message);
}

void write_fatal_message(const std::string& message) noexcept {
  try {
    // One write for the whole line, so that two failing threads do not interleave their text.
    const std::string line = message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

bool run_thread_body(const std::function<void()>& body) noexcept {
  try {
    body();
    return true;
  } catch (const FatalError& error) {
    write_fatal_message(error.what());
    return false;
  }
}

int run_main(const std::function<int()>& body) noexcept {
  try {
    return body();
  } catch (const FatalError& error) {
    write_fatal_message(error.what());
    return kFatalExitCode;
  }
}

}  // namespace common
