#pragma once

namespace common {

// True only when SPARVEL_DIAG exists, its value is valid Unicode and is exactly "1".
// Read anew on every call.
bool diag_mode_from_env();

// The same test for SPARVEL_PUT_BACK, the switch the bridge alone sets on an agent it starts only
// to put back what a settings journal holds.
bool put_back_mode_from_env();

inline constexpr const char* kPutBackVariable = "SPARVEL_PUT_BACK";

}  // namespace common
