// Key pairs and reports as a failing assertion shows them, {65, true} or "session-lock", rather
// than as raw bytes.
#pragma once

#include <ostream>

#include "bridge/key_forwarding.h"
#include "bridge/report_reader.h"

namespace bridge {

inline void PrintTo(const KeyPair& pair, std::ostream* out) {
  *out << "{" << pair.vk << ", " << (pair.down ? "true" : "false") << "}";
}

inline void PrintTo(const SessionLock&, std::ostream* out) {
  *out << "session-lock";
}

inline void PrintTo(const Ready&, std::ostream* out) {
  *out << "ready";
}

inline void PrintTo(const Bye&, std::ostream* out) {
  *out << "bye";
}

}  // namespace bridge
