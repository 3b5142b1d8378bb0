// What an agent does first with a settings journal that an earlier agent left behind: it puts
// back every journalled value that still holds what that lock set (a value someone changed since
// is left alone) and removes the journal, or rewrites it with just what cannot go back yet. One
// that was read and is not a journal, or is larger than any journal, is reported on standard error,
// moved aside and never acted on. One that is there but cannot be read is tried again for a moment;
// if it still cannot be read, it stays where it is and the start is refused, so that nothing is
// changed while its values may be lost.
#pragma once

#include <chrono>
#include <cstddef>

#include "agent/settings_journal.h"

namespace agent {

// A journal holds a few hundred bytes; a file far larger is no journal and is not read.
inline constexpr std::size_t kJournalLimit = 64 * 1024;
// How often, and how long apart, a journal that cannot be read is tried again: about 1 s in all.
inline constexpr int kJournalReadRetries = 10;
inline constexpr std::chrono::milliseconds kJournalReadPause{100};

// Normal mode, before the agent saves anything of its own. A journal that cannot be read is a
// fatal error.
void recover_settings_journal();

}  // namespace agent
