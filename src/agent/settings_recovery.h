// What an agent does first with a settings journal that an earlier agent left behind: it puts
// back every journalled value that still holds what that lock set (a value someone changed since
// is left alone) and removes the journal. A journal that cannot be read or is not one is reported
// on standard error, moved aside and never acted on.
#pragma once

#include "agent/settings_journal.h"

namespace agent {

// Normal mode, before the agent saves anything of its own.
void recover_settings_journal();

}  // namespace agent
