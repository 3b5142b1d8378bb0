#include "simdesk/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "simdesk/paths.h"
#include "simdesk/unique_fd.h"

namespace simdesk {
namespace {

std::string errno_text(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Holds an exclusive flock on the directory's lock file for its lifetime.
class StateLock {
 public:
  explicit StateLock(const std::filesystem::path& dir) {
    ensure_desk_dir(dir);
    std::filesystem::path path = dir / kLockFile;
    fd_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd_) throw StoreError(errno_text("cannot open", path));
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) throw StoreError(errno_text("cannot lock", path));
    }
  }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

void write_all(int fd, const std::string& text, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw StoreError(errno_text("cannot write", path));
    done += static_cast<std::size_t>(n);
  }
}

void replace_file(const std::filesystem::path& dir, const DeskState& state) {
  std::filesystem::path target = dir / kStateFile;
  std::filesystem::path temp =
      dir / (std::string(kStateFile) + ".tmp." + std::to_string(::getpid()) + "." +
             std::to_string(::gettid()));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) throw StoreError(errno_text("cannot create", temp));
  write_all(fd.get(), nlohmann::json(state).dump(2) + "\n", temp);
  fd.reset();
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    std::string message = errno_text("cannot replace", target);
    ::unlink(temp.c_str());
    throw StoreError(message);
  }
}

}  // namespace

DeskState load_state(const std::filesystem::path& dir) {
  std::filesystem::path path = dir / kStateFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!std::filesystem::exists(path)) return default_state();
    throw StoreError("cannot read " + path.string());
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    return nlohmann::json::parse(text.str()).get<DeskState>();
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
