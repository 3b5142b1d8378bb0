// The stream socket between the tool and an agent's listener: one request line, one reply line.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "simdesk/unique_fd.h"

namespace simdesk {

// Binds and listens at path, first removing a socket file left there by an ended process.
UniqueFd listen_unix(const std::filesystem::path& path);

// Connects to path; an invalid descriptor when nobody listens there (errno tells why).
UniqueFd connect_unix(const std::filesystem::path& path);

// Writes the line and its "\n"; false when the peer has gone.
bool write_line(int fd, const std::string& line);

// Reads up to "\n" (removed); nothing on end of input, an error or when the time runs out.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds timeout);

}  // namespace simdesk
