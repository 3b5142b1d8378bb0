#pragma once

namespace common {

// True only when SPARVEL_DIAG exists, its value is valid Unicode and is exactly "1".
// Read anew on every call.
bool diag_mode_from_env();

}  // namespace common
