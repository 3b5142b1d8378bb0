// The state file: read whole, replaced atomically (a temporary file renamed over it), and changed
// only under an exclusive flock on a lock file beside it, so that concurrent changes from the
// agent and the tool never lose one another. A reader never sees a half-written file.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "simdesk/state.h"

namespace simdesk {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The stored state; the clean default when no state file exists yet. A file that is not a state
// is a StoreError.
DeskState load_state(const std::filesystem::path& dir);

// Replaces the stored state (under the lock).
void save_state(const std::filesystem::path& dir, const DeskState& state);

// Read, change, write back, all under the lock. The change may throw: nothing is written then.
void update_state(const std::filesystem::path& dir, const std::function<void(DeskState&)>& change);

}  // namespace simdesk
