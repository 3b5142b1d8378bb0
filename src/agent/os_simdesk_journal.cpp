// The agent's settings journal on the stand-in desktop: a file in the desktop's own directory,
// which stands for the user's local application data. Each call is logged like the others.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "agent/os.h"
#include "simdesk/desktop.h"
#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "simdesk/unique_fd.h"

namespace os {
namespace {

using nlohmann::json;

constexpr const char* kJournalFile = "settings-journal.json";
constexpr const char* kTemporaryFile = "settings-journal.json.tmp";
constexpr const char* kHoldFile = "settings-journal.lock";

// The open lock file while this process has the hold; flock ties the hold to it.
simdesk::UniqueFd HOLD;

std::filesystem::path journal_path() {
  return simdesk::desk_dir() / kJournalFile;
}

void log_journal_call(const char* name, json result) {
  simdesk::log_call(simdesk::desk_dir(), {{"call", name},
                                          {"args", json::array()},
                                          {"thread", simdesk::current_thread_id()},
                                          {"result", std::move(result)}});
}

std::string system_error() {
  return std::strerror(errno);
}

// What failed, on which file, and why; errno is taken before anything else can change it.
std::string failure(const std::string& step, const std::filesystem::path& file) {
  const std::string error = system_error();
  return step + " " + file.string() + ": " + error;
}

bool write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> replace_journal(std::string_view text) {
  simdesk::ensure_desk_dir(simdesk::desk_dir());
  const std::filesystem::path temporary = simdesk::desk_dir() / kTemporaryFile;
  simdesk::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return failure("cannot create", temporary);
  if (!write_whole(fd.get(), text) || ::fsync(fd.get()) != 0) {
    std::string error = failure("cannot write", temporary);
    ::unlink(temporary.c_str());
    return error;
  }
  fd.reset();
  if (::rename(temporary.c_str(), journal_path().c_str()) != 0) {
    const std::string error = system_error();
    ::unlink(temporary.c_str());
    return "cannot rename " + temporary.string() + " to " + journal_path().string() + ": " + error;
  }
  return std::nullopt;
}

JournalFile read_journal(std::size_t limit) {
  // Not blocking: a FIFO in the journal's place must not hold the agent in open(2).
  simdesk::UniqueFd fd(::open(journal_path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT) return {};
    return {JournalFile::State::unreadable, system_error()};
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return {JournalFile::State::unreadable, system_error()};
  if (!S_ISREG(status.st_mode)) return {JournalFile::State::unreadable, "not a regular file"};
  if (status.st_size > static_cast<off_t>(limit)) return {JournalFile::State::too_large, {}};
  JournalFile file{JournalFile::State::read, {}};
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {JournalFile::State::unreadable, system_error()};
    if (got == 0) return file;
    file.text.append(buffer, static_cast<std::size_t>(got));
    // A file that grew since its size was looked at.
    if (file.text.size() > limit) return {JournalFile::State::too_large, {}};
  }
}

HoldTry try_hold() {
  simdesk::ensure_desk_dir(simdesk::desk_dir());
  const std::filesystem::path path = simdesk::desk_dir() / kHoldFile;
  simdesk::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return {HoldTry::Outcome::failed, failure("cannot open", path)};
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return {HoldTry::Outcome::held_elsewhere, {}};
    return {HoldTry::Outcome::failed, failure("cannot lock", path)};
  }
  HOLD = std::move(fd);
  return {HoldTry::Outcome::taken, {}};
}

}  // namespace

HoldTry try_take_settings_journal_hold() {
  HoldTry attempt = try_hold();
  const char* outcomes[] = {"taken", "held_elsewhere", "failed"};
  log_journal_call("try_take_settings_journal_hold", outcomes[static_cast<int>(attempt.outcome)]);
  return attempt;
}

void release_settings_journal_hold() {
  // Logged first, so that the log never shows another agent's hold before this one's end.
  log_journal_call("release_settings_journal_hold", true);
  HOLD.reset();
}

std::string settings_journal_location() {
  return journal_path().string();
}

JournalFile read_settings_journal(std::size_t limit) {
  JournalFile file = read_journal(limit);
  const char* states[] = {"absent", "read", "unreadable", "too_large"};
  log_journal_call("read_settings_journal", states[static_cast<int>(file.state)]);
  return file;
}

std::optional<std::string> write_settings_journal(std::string_view text) {
  std::optional<std::string> error = replace_journal(text);
  log_journal_call("write_settings_journal", error ? json(*error) : json(true));
  return error;
}

void remove_settings_journal() {
  log_journal_call("remove_settings_journal", ::unlink(journal_path().c_str()) == 0);
}

std::vector<std::string> set_aside_journal_names(std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code failed;
  for (std::filesystem::directory_iterator entry(simdesk::desk_dir(), failed), end;
       !failed && entry != end; entry.increment(failed)) {
    std::string name = entry->path().filename().string();
    if (name.starts_with(prefix)) names.push_back(std::move(name));
  }
  return names;
}

std::optional<std::string> move_settings_journal_aside(std::string_view name) {
  const std::filesystem::path aside = simdesk::desk_dir() / name;
  const bool moved =
      ::renameat2(AT_FDCWD, journal_path().c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0;
  log_journal_call("move_settings_journal_aside", moved);
  if (!moved) return std::nullopt;
  return aside.string();
}

void remove_set_aside_journal(std::string_view name) {
  log_journal_call("remove_set_aside_journal", ::unlink((simdesk::desk_dir() / name).c_str()) == 0);
}

}  // namespace os
