// The two logs tests read: calls.log, one JSON object per system call the agent made, in order
// ({"call":"clip_cursor","args":[960,540,961,541],"thread":1234}, with "result" for calls that
// answer); and delivered.log, one event per line, spelled as the tool takes it, for everything that
// got through to "the application under the cursor" ("key 65 down", "mouse left down injected"),
// plus "hotkey <id> <vk>" for a key that went to a hot-key thread and "session <code>" for a
// session change that reached a window.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace simdesk {

// Appends one line with a single write to a file opened for appending, so lines from several
// threads and processes never interleave.
void append_line(const std::filesystem::path& file, const std::string& line);

// The lines of a file, without their "\n"; none when the file does not exist.
std::vector<std::string> read_lines(const std::filesystem::path& file);

void log_call(const std::filesystem::path& dir, const nlohmann::json& record);
void log_delivered(const std::filesystem::path& dir, const std::string& line);

std::vector<nlohmann::json> read_calls(const std::filesystem::path& dir);
std::vector<std::string> read_delivered(const std::filesystem::path& dir);

// Empties both logs.
void clear_logs(const std::filesystem::path& dir);

}  // namespace simdesk
