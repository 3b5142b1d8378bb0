// Where the stand-in desktop keeps what outlives one program: the directory named by
// SPARVEL_SIMDESK, else a per-user directory under $XDG_RUNTIME_DIR, else under /tmp.
#pragma once

#include <filesystem>

namespace simdesk {

// Resolved anew on every call from the environment; the directory is not created.
std::filesystem::path desk_dir();

// Creates the directory (and its parents) when missing, for its user alone (mode 0700). One that
// is there must be the user's own: a directory itself (not a link), owned by the effective user
// and writable by no one else; otherwise a StoreError says why.
void ensure_desk_dir(const std::filesystem::path& dir);

inline constexpr const char* kStateFile = "state.json";
inline constexpr const char* kLockFile = "state.lock";
inline constexpr const char* kCallsLog = "calls.log";
inline constexpr const char* kDeliveredLog = "delivered.log";
inline constexpr const char* kSocketFile = "hooks.sock";

}  // namespace simdesk
