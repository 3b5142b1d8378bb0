// Sets or removes a switch variable (SPARVEL_DIAG unless named) in the way the platform's reader
// of it looks it up.
#pragma once

#include <optional>
#include <string>

namespace test_env {

// nullopt removes the variable; otherwise the value is given as UTF-8.
void set_diag(const std::optional<std::string>& value, const char* name = "SPARVEL_DIAG");

// A value that is not valid text on this platform (bad UTF-8 bytes, or a lone UTF-16 surrogate),
// placed after the character "1".
void set_diag_invalid(const char* name = "SPARVEL_DIAG");

// The calling thread's name as the system reports it, in UTF-8; nullopt where the system cannot
// tell.
std::optional<std::string> this_thread_name();

}  // namespace test_env
