// The agent's settings journal on the stand-in desktop: a file in the desktop's own directory,
// which stands for the user's local application data. Each call is logged like the others.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
constexpr const char* kAsideFile = "settings-journal.unusable.json";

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

JournalFile read_journal() {
  simdesk::UniqueFd fd(::open(journal_path().c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return {};
    return {JournalFile::State::unreadable, system_error()};
  }
  JournalFile file{JournalFile::State::read, {}};
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {JournalFile::State::unreadable, system_error()};
    if (got == 0) return file;
    file.text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string settings_journal_location() {
  return journal_path().string();
}

JournalFile read_settings_journal() {
  JournalFile file = read_journal();
  const char* states[] = {"absent", "read", "unreadable"};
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

std::optional<std::string> move_settings_journal_aside() {
  const std::filesystem::path aside = simdesk::desk_dir() / kAsideFile;
  const bool moved = ::rename(journal_path().c_str(), aside.c_str()) == 0;
  log_journal_call("move_settings_journal_aside", moved);
  if (!moved) return std::nullopt;
  return aside.string();
}

}  // namespace os
