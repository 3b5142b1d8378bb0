// The program's own page commands, handed over by the toolkit for every name that is not one of
// its operations.
#pragma once

#include <string>

#include "toolkit/command.h"

namespace shell {

// Runs one of lock, unlock, open_url, set_menu_visible, is_diag_mode and
// open_accessibility_settings (whole, case-sensitive names) and answers it, lock once the agent
// is ready or has failed; answers true. Any other name is left unanswered and answers false, so
// the toolkit rejects it.
bool route_page_command(toolkit::CommandRequest& request);

// The page of a window has ended (its web process died, or a new document replaced it) while it
// may have held a lock: the lock ends with it, through the bridge's command worker, after any
// lock or unlock the page asked for before.
void end_lock_of_ended_page(const toolkit::AppHandle& app, const std::string& window_label);

}  // namespace shell
