// Files in the stand-in desktop's folder, handled so that nothing someone planted there can be
// written through or hold a program: no open follows a link or waits (a FIFO), only a regular file
// is read or appended to, and every file written whole is made new under a name of its own and
// then renamed into place. The agent's journal uses the same steps.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "simdesk/unique_fd.h"

namespace simdesk {

// Why the folder is not the user's own (not a directory itself, another owner, writable by other
// users), or nothing when it is.
std::optional<std::string> folder_problem(const std::filesystem::path& dir);

struct OwnFile {
  UniqueFd fd;
  int error = 0;             // the system's error when it could not be opened
  bool not_regular = false;  // a link, a directory, a FIFO, a socket or a device is at the name
};

// Opens a regular file with flags (O_RDONLY, or O_WRONLY | O_APPEND, with O_CREAT to make it when
// missing); a name that holds anything else is not opened at all.
OwnFile open_own_file(const std::filesystem::path& path, int flags);

// The whole file, read from fd.
std::optional<std::string> read_whole(int fd);

// Replaces path with a file holding text: written to a new temporary file beside it (flushed to
// the disk when flush), then renamed over it. Answers what failed, naming the file and the
// system's error, or nothing when it was written; no temporary file is left either way.
std::optional<std::string> replace_own_file(const std::filesystem::path& path,
                                            std::string_view text, bool flush);

// The text of the system's error errno for messages.
std::string error_text(int error);

}  // namespace simdesk
