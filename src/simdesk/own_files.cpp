#include "simdesk/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace simdesk {
namespace {

constexpr mode_t kOthersMayWrite = S_IWGRP | S_IWOTH;

bool write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A name no other writer picks: this process, a count of its own and a random part. A file
// someone placed under it beforehand only makes the create fail, and another name is tried.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> count{0};
  static thread_local std::mt19937_64 random(std::random_device{}());
  return path.parent_path() / (path.filename().string() + ".tmp." + std::to_string(::getpid()) +
                               "." + std::to_string(++count) + "." + std::to_string(random()));
}

UniqueFd create_new(std::filesystem::path& temporary, const std::filesystem::path& path) {
  constexpr int kNames = 16;
  UniqueFd fd;
  for (int tried = 0; tried < kNames && !fd; ++tried) {
    temporary = temporary_beside(path);
    fd = UniqueFd(::open(temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) break;
  }
  return fd;
}

}  // namespace

std::string error_text(int error) {
  return std::strerror(error);
}

std::optional<std::string> folder_problem(const std::filesystem::path& dir) {
  struct stat status {};
  if (::lstat(dir.c_str(), &status) != 0) return "cannot be looked at: " + error_text(errno);
  if (S_ISLNK(status.st_mode)) return std::string("is a symbolic link, not a folder of its own");
  if (!S_ISDIR(status.st_mode)) return std::string("is not a directory");
  if (status.st_uid != ::geteuid())
    return "belongs to user " + std::to_string(status.st_uid) + ", not to user " +
           std::to_string(::geteuid());
  if ((status.st_mode & kOthersMayWrite) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return std::string("may be written by other users (mode ") + mode + ")";
  }
  return std::nullopt;
}

OwnFile open_own_file(const std::filesystem::path& path, int flags) {
  OwnFile file;
  struct stat status {};
  // Looked at before the open, so that a device or a FIFO is never opened at all.
  if (::lstat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      file.not_regular = true;
      return file;
    }
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    file.error = errno;
    return file;
  }
  file.fd = UniqueFd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!file.fd) {
    file.error = errno;
    // Whatever took the regular file's place since it was looked at.
    file.not_regular = errno == ELOOP || errno == ENXIO || errno == EISDIR;
    return file;
  }
  if (::fstat(file.fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    file.fd.reset();
    file.not_regular = true;
  }
  return file;
}

std::optional<std::string> read_whole(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> replace_own_file(const std::filesystem::path& path,
                                            std::string_view text, bool flush) {
  std::filesystem::path temporary;
  UniqueFd fd = create_new(temporary, path);
  if (!fd) return "cannot create " + temporary.string() + ": " + error_text(errno);
  if (!write_whole(fd.get(), text) || (flush && ::fsync(fd.get()) != 0)) {
    const std::string error = "cannot write " + temporary.string() + ": " + error_text(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  fd.reset();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string error =
        "cannot rename " + temporary.string() + " to " + path.string() + ": " + error_text(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace simdesk
