// The agent's command lines on standard input; the only command is {"cmd":"stop"}.
#pragma once

#include <string_view>

#include "common/line_reader.h"

namespace agent {

// True when line (terminator removed) is one JSON object whose last "cmd" member is the string
// "stop". Everything else is not a command.
bool is_stop_command(std::string_view line);

// Reads lines until the stop command, the end of input, a read error or a line that is not valid
// UTF-8; all four end the loop alike. Nothing after the stop command is read.
void run_command_loop(common::ByteSource input);

}  // namespace agent
