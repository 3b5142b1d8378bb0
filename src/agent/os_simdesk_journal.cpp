// The agent's settings journal on the stand-in desktop: a file in the desktop's own directory,
// which stands for the user's local application data. Each call that acts on the journal is logged
// like the others; reading the holder's record and looking processes up are not, as they change
// nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "agent/os.h"
#include "simdesk/desktop.h"
#include "simdesk/logs.h"
#include "simdesk/own_files.h"
#include "simdesk/paths.h"
#include "simdesk/store.h"
#include "simdesk/unique_fd.h"

namespace os {
namespace {

using nlohmann::json;

constexpr const char* kJournalFile = "settings-journal.json";
constexpr const char* kHoldFile = "settings-journal.lock";

// The journal's folder, open and under flock while this process has the hold. The hold is on the
// folder rather than on a file in it: a file's name can be removed during a lock and another
// made, which a second agent could then lock too; the folder holds the journal itself.
simdesk::UniqueFd HOLD;

std::filesystem::path journal_path() {
  return simdesk::desk_dir() / kJournalFile;
}

std::filesystem::path hold_path() {
  return simdesk::desk_dir() / kHoldFile;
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

// Whether fd is still what path names: a lock holds what was opened, and the name may have been
// given to something else between the open and the lock.
bool still_at(int fd, const std::filesystem::path& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes what is at path, a directory with everything in it, without following a link.
bool remove_any(const std::filesystem::path& path) {
  std::error_code failed;
  std::filesystem::remove_all(path, failed);
  return !failed && !std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The holder's record replaces whatever is at the lock file's name; a directory there cannot be
// renamed over and is removed first (it holds nothing of ours).
std::optional<std::string> write_record(std::string_view record) {
  std::optional<std::string> error = simdesk::replace_own_file(hold_path(), record, false);
  if (error && std::filesystem::is_directory(std::filesystem::symlink_status(hold_path())) &&
      remove_any(hold_path()))
    error = simdesk::replace_own_file(hold_path(), record, false);
  return error;
}

HoldTry try_hold(std::string_view record) {
  const std::filesystem::path dir = simdesk::desk_dir();
  try {
    simdesk::ensure_desk_dir(dir);
  } catch (const simdesk::StoreError& error) {
    return {HoldTry::Outcome::failed, error.what()};
  }
  // A folder replaced between its open and its lock is opened and locked again.
  constexpr int kTries = 10;
  for (int tried = 0; tried < kTries; ++tried) {
    simdesk::UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return {HoldTry::Outcome::failed, failure("cannot open the folder", dir)};
    while (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return {HoldTry::Outcome::held_elsewhere, {}};
      return {HoldTry::Outcome::failed, failure("cannot lock the folder", dir)};
    }
    if (!still_at(folder.get(), dir)) continue;
    HOLD = std::move(folder);
    return {HoldTry::Outcome::taken, write_record(record).value_or("")};
  }
  return {HoldTry::Outcome::failed, "the folder " + dir.string() + " keeps being replaced"};
}

JournalFile read_journal(std::size_t limit) {
  const simdesk::OwnFile opened = simdesk::open_own_file(journal_path(), O_RDONLY);
  if (opened.not_regular) return {JournalFile::State::not_regular, {}};
  if (!opened.fd) {
    if (opened.error == ENOENT) return {};
    return {JournalFile::State::unreadable, simdesk::error_text(opened.error)};
  }
  struct stat status {};
  if (::fstat(opened.fd.get(), &status) != 0)
    return {JournalFile::State::unreadable, system_error()};
  if (status.st_size > static_cast<off_t>(limit)) return {JournalFile::State::too_large, {}};
  JournalFile file{JournalFile::State::read, {}};
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(opened.fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {JournalFile::State::unreadable, system_error()};
    if (got == 0) return file;
    file.text.append(buffer, static_cast<std::size_t>(got));
    // A file that grew since its size was looked at.
    if (file.text.size() > limit) return {JournalFile::State::too_large, {}};
  }
}

std::optional<std::string> replace_journal(std::string_view text) {
  if (simdesk::load_state(simdesk::desk_dir()).faults.contains("journal-write"))
    return "cannot write " + journal_path().string() + ": the stand-in refused the write";
  return simdesk::replace_own_file(journal_path(), text, true);
}

// The fields of /proc/<pid>/stat after the command's name, which may hold any character but
// ends at the last ')'.
std::optional<std::vector<std::string>> stat_fields(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Field 3 is the state, 4 the parent's id, 22 the start time; fields[0] is field 3.
constexpr std::size_t kState = 0;
constexpr std::size_t kParent = 1;
constexpr std::size_t kStartTime = 19;

std::optional<ProcessNow> process_now(std::uint32_t pid) {
  const std::optional<std::vector<std::string>> fields = stat_fields(pid);
  if (!fields || fields->size() <= kStartTime) return std::nullopt;
  // A process that has ended but is not collected yet holds nothing any more.
  if ((*fields)[kState] == "Z" || (*fields)[kState] == "X") return std::nullopt;
  try {
    return ProcessNow{std::stoull((*fields)[kStartTime]),
                      static_cast<std::uint32_t>(std::stoul((*fields)[kParent]))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<ProcessMark> mark_of(std::uint32_t pid) {
  const std::optional<ProcessNow> now = process_now(pid);
  if (!now) return std::nullopt;
  return ProcessMark{pid, now->started};
}

}  // namespace

HoldTry try_take_settings_journal_hold(std::string_view holder_record) {
  HoldTry attempt = try_hold(holder_record);
  const char* outcomes[] = {"taken", "held_elsewhere", "failed"};
  try {
    log_journal_call("try_take_settings_journal_hold", outcomes[static_cast<int>(attempt.outcome)]);
  } catch (const simdesk::StoreError&) {
    // A folder that is not the user's own takes no log either; the failure says why.
    if (attempt.outcome != HoldTry::Outcome::failed) throw;
  }
  return attempt;
}

void release_settings_journal_hold() {
  // Logged first, so that the log never shows another agent's hold before this one's end.
  log_journal_call("release_settings_journal_hold", true);
  if (HOLD) ::unlink(hold_path().c_str());
  HOLD.reset();
}

std::optional<std::string> read_journal_holder() {
  const simdesk::OwnFile file = simdesk::open_own_file(hold_path(), O_RDONLY);
  if (!file.fd) return std::nullopt;
  return simdesk::read_whole(file.fd.get());
}

std::string settings_journal_hold_location() {
  return simdesk::desk_dir().string();
}

std::optional<ProcessMark> current_process_mark() {
  return mark_of(static_cast<std::uint32_t>(::getpid()));
}

std::optional<ProcessMark> parent_process_mark() {
  return mark_of(static_cast<std::uint32_t>(::getppid()));
}

std::optional<ProcessNow> look_up_process(std::uint32_t pid) {
  return process_now(pid);
}

bool end_process(const ProcessMark& process) {
  // Through a pidfd where there is one, so that the id cannot pass to another process between
  // the look at its start time and the signal.
  const simdesk::UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0)));
  const std::optional<ProcessMark> now = mark_of(process.pid);
  bool ended = false;
  if (now && *now == process) {
    ended = handle ? ::syscall(SYS_pidfd_send_signal, handle.get(), SIGKILL, nullptr, 0) == 0
                   : ::kill(static_cast<pid_t>(process.pid), SIGKILL) == 0;
  }
  simdesk::log_call(simdesk::desk_dir(), {{"call", "end_process"},
                                          {"args", json::array({process.pid, process.started})},
                                          {"thread", simdesk::current_thread_id()},
                                          {"result", ended}});
  return ended;
}

std::string settings_journal_location() {
  return journal_path().string();
}

JournalFile read_settings_journal(std::size_t limit) {
  JournalFile file = read_journal(limit);
  const char* states[] = {"absent", "read", "unreadable", "too_large", "not_regular"};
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

bool discard_settings_journal() {
  const bool removed = remove_any(journal_path());
  log_journal_call("discard_settings_journal", removed);
  return removed;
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

bool rename_set_aside_journal(std::string_view from, std::string_view to) {
  const std::filesystem::path dir = simdesk::desk_dir();
  const bool renamed = ::renameat2(AT_FDCWD, (dir / from).c_str(), AT_FDCWD, (dir / to).c_str(),
                                   RENAME_NOREPLACE) == 0;
  log_journal_call("rename_set_aside_journal", renamed);
  return renamed;
}

void remove_set_aside_journal(std::string_view name) {
  log_journal_call("remove_set_aside_journal", remove_any(simdesk::desk_dir() / name));
}

}  // namespace os
