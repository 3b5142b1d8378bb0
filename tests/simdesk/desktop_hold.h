// Holds a stand-in desktop's state lock for as long as it lives: an agent that reads or changes a
// setting waits for it meanwhile, as an agent that is slow to start or to restore would.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace simdesk_test {

class DesktopHold {
 public:
  explicit DesktopHold(const std::filesystem::path& desk)
      : fd_(::open((desk / "state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~DesktopHold() { ::close(fd_); }
  DesktopHold(const DesktopHold&) = delete;
  DesktopHold& operator=(const DesktopHold&) = delete;

 private:
  int fd_;
};

}  // namespace simdesk_test
