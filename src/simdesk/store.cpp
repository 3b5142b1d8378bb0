#include "simdesk/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "simdesk/own_files.h"
#include "simdesk/paths.h"
#include "simdesk/unique_fd.h"

namespace simdesk {
namespace {

std::string errno_text(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Whether fd is still the file at path: flock holds a file, and its name may have been taken
// away from it meanwhile.
bool still_at(int fd, const std::filesystem::path& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Holds an exclusive flock on the directory's lock file for its lifetime.
class StateLock {
 public:
  explicit StateLock(const std::filesystem::path& dir) {
    ensure_desk_dir(dir);
    const std::filesystem::path path = dir / kLockFile;
    for (;;) {
      OwnFile file = open_own_file(path, O_RDWR | O_CREAT);
      if (file.not_regular) throw StoreError(path.string() + " is not a regular file");
      if (!file.fd) {
        errno = file.error;
        throw StoreError(errno_text("cannot open", path));
      }
      while (::flock(file.fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw StoreError(errno_text("cannot lock", path));
      }
      if (still_at(file.fd.get(), path)) {
        fd_ = std::move(file.fd);
        return;
      }
    }
  }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

void replace_file(const std::filesystem::path& dir, const DeskState& state) {
  if (const std::optional<std::string> error =
          replace_own_file(dir / kStateFile, nlohmann::json(state).dump(2) + "\n", false))
    throw StoreError(*error);
}

}  // namespace

DeskState load_state(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / kStateFile;
  const OwnFile file = open_own_file(path, O_RDONLY);
  if (file.not_regular) throw StoreError(path.string() + " is not a regular file");
  if (!file.fd) {
    if (file.error == ENOENT) return default_state();
    throw StoreError("cannot read " + path.string() + ": " + error_text(file.error));
  }
  const std::optional<std::string> text = read_whole(file.fd.get());
  if (!text) throw StoreError(errno_text("cannot read", path));
  try {
    return nlohmann::json::parse(*text).get<DeskState>();
  } catch (const nlohmann::json::exception& e) {
    throw StoreError(path.string() + " is not a stand-in desktop state: " + e.what());
  }
}

void save_state(const std::filesystem::path& dir, const DeskState& state) {
  StateLock lock(dir);
  replace_file(dir, state);
}

void update_state(const std::filesystem::path& dir, const std::function<void(DeskState&)>& change) {
  StateLock lock(dir);
  DeskState state = load_state(dir);
  change(state);
  replace_file(dir, state);
}

}  // namespace simdesk
