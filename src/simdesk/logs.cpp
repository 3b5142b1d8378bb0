#include "simdesk/logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "simdesk/own_files.h"
#include "simdesk/paths.h"
#include "simdesk/store.h"
#include "simdesk/unique_fd.h"

namespace simdesk {

void append_line(const std::filesystem::path& file, const std::string& line) {
  ensure_desk_dir(file.parent_path());
  const OwnFile log = open_own_file(file, O_WRONLY | O_APPEND | O_CREAT);
  if (log.not_regular) throw StoreError(file.string() + " is not a regular file");
  if (!log.fd) throw StoreError("cannot open " + file.string() + ": " + error_text(log.error));
  std::string text = line + "\n";
  ssize_t n;
  do {
    n = ::write(log.fd.get(), text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(text.size())) throw StoreError("cannot append to " + file.string());
}

std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  const OwnFile log = open_own_file(file, O_RDONLY);
  if (log.not_regular) throw StoreError(file.string() + " is not a regular file");
  if (!log.fd) {
    if (log.error == ENOENT) return lines;
    throw StoreError("cannot read " + file.string() + ": " + error_text(log.error));
  }
  const std::optional<std::string> text = read_whole(log.fd.get());
  if (!text) throw StoreError("cannot read " + file.string() + ": " + std::strerror(errno));
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void log_call(const std::filesystem::path& dir, const nlohmann::json& record) {
  append_line(dir / kCallsLog, record.dump());
}

void log_delivered(const std::filesystem::path& dir, const std::string& line) {
  append_line(dir / kDeliveredLog, line);
}

std::vector<nlohmann::json> read_calls(const std::filesystem::path& dir) {
  std::vector<nlohmann::json> calls;
  for (const std::string& line : read_lines(dir / kCallsLog)) {
    calls.push_back(nlohmann::json::parse(line));
  }
  return calls;
}

std::vector<std::string> read_delivered(const std::filesystem::path& dir) {
  return read_lines(dir / kDeliveredLog);
}

void clear_logs(const std::filesystem::path& dir) {
  ensure_desk_dir(dir);
  for (const char* name : {kCallsLog, kDeliveredLog}) {
    if (const std::optional<std::string> error = replace_own_file(dir / name, "", false))
      throw StoreError(*error);
  }
}

}  // namespace simdesk
