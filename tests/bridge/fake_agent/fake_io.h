// Raw standard streams and the program's own folder for the stand-in agent.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fake_agent {

// Binary standard streams; a write to a closed pipe fails instead of ending the program.
void prepare_streams();

std::filesystem::path own_directory();

// Answers whether every byte went out.
bool write_stdout(std::string_view bytes);
void close_stdout();
void write_stderr(std::string_view bytes);

// Everything on standard input up to its end.
std::string read_all_stdin();

}  // namespace fake_agent
