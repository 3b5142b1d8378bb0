// Points this process's standard error at a file for as long as the capture lives, so that what
// an agent started meanwhile writes to its inherited standard error lands there.
#pragma once

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bridge_test {

class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file) {
#ifdef _WIN32
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    file_ = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, file_);
#else
    saved_ = ::dup(STDERR_FILENO);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
#endif
  }
  ~StderrCapture() {
#ifdef _WIN32
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(file_);
#else
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
#endif
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

 private:
#ifdef _WIN32
  HANDLE saved_;
  HANDLE file_;
#else
  int saved_;
#endif
};

}  // namespace bridge_test
