// Points this process's standard error at a file for as long as the capture lives, so that what
// an agent started meanwhile writes to its inherited standard error lands there.
#pragma once

#include <filesystem>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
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
    // The runtime's own descriptor 2 does not follow SetStdHandle: it gets a copy of its own.
    std::fflush(stderr);
    saved_fd_ = _dup(2);
    HANDLE copy = nullptr;
    HANDLE self = GetCurrentProcess();
    DuplicateHandle(self, file_, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY | _O_BINARY);
    _dup2(fd, 2);
    _close(fd);
#else
    saved_ = ::dup(STDERR_FILENO);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
#endif
  }
  ~StderrCapture() {
#ifdef _WIN32
    std::fflush(stderr);
    _dup2(saved_fd_, 2);
    _close(saved_fd_);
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
  int saved_fd_;
#else
  int saved_;
#endif
};

}  // namespace bridge_test
