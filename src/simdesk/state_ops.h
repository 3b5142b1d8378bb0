// The system calls of the stand-in desktop as operations on its state, answering as Windows
// does: a read that Windows would fail answers nothing, a write Windows would refuse changes
// nothing and answers false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simdesk/state.h"

namespace simdesk {

Scheme* find_scheme(DeskState& state, const std::string& guid);
Endpoint* find_endpoint(DeskState& state, const std::string& name);
Endpoint* find_active_endpoint(DeskState& state, const std::string& name);  // null when gone
AudioSession* find_system_sounds(DeskState& state);  // of the default endpoint
AudioSession* find_system_sounds(DeskState& state, const std::string& endpoint);

// PowerRead*ValueIndex / PowerWrite*ValueIndex / PowerSetActiveScheme.
std::optional<std::uint32_t> power_read(const DeskState& state, const std::string& scheme,
                                        const std::string& subgroup, const std::string& setting,
                                        Side side);
bool power_write(DeskState& state, const std::string& scheme, const std::string& subgroup,
                 const std::string& setting, Side side, std::uint32_t index);
bool power_set_active(DeskState& state, const std::string& scheme);

// The mute state of the System Sounds session of the named endpoint; nothing when there is no
// such endpoint or session, or the endpoint is gone.
std::optional<bool> system_sounds_mute(DeskState& state, const std::string& endpoint);
// Sets it; false, changing nothing, when there is no such endpoint or session, or it is gone.
bool set_system_sounds_mute(DeskState& state, const std::string& endpoint, bool mute);

// Every monitor: the primary first, then the others.
std::vector<ClipRect> monitors(const DeskState& state);
// The rectangle of the monitor that shows the foreground window; none when there is no
// foreground window or it names no monitor.
std::optional<ClipRect> foreground_monitor(const DeskState& state);

// ClipCursor: the rectangle is kept inside the virtual screen (every monitor's bounds), as
// Windows does, and the cursor moves into it; none removes the clip.
void clip_cursor(DeskState& state, const std::optional<ClipRect>& rect);

// ShowCursor: answers the new display counter.
std::int32_t show_cursor(DeskState& state, bool show);

// SetThreadExecutionState: with ES_CONTINUOUS the flags replace the lasting state; without it the
// call only resets idle timers. Answers the previous lasting state.
std::uint32_t set_execution_state(DeskState& state, std::uint32_t flags);

}  // namespace simdesk
