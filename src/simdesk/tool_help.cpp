#include "simdesk/tool.h"

namespace simdesk::tool {

const char* const kHelpText =
    R"(sparvel-simdesk: the stand-in Windows desktop for sparvel-hook on Linux.

The desktop lives in the directory named by SPARVEL_SIMDESK (default: $XDG_RUNTIME_DIR/sparvel-simdesk,
else /tmp/sparvel-simdesk-<uid>). Run sparvel-hook with the same SPARVEL_SIMDESK to put it on it.

State
  init                              clean state: one active scheme ("balanced") with non-zero power
                                    button, sleep button and lid actions, beep on, one default
                                    endpoint ("speakers") with an unmuted System Sounds session, no
                                    clip, cursor shown, execution state 0; empties both logs
  show [part]                       the whole state as JSON (or one part: power, beep, audio, cursor,
                                    screen, monitors, pointer, execution_state, faults,
                                    taken_hotkeys, agent)
  set power <button|sleep|lid> <ac> <dc>    actions of the active scheme
  set no-scheme                     no active scheme (PowerGetActiveScheme fails)
  set active-scheme <name>          make the scheme active, creating it if new (e.g. during a lock)
  set unreadable <button|sleep|lid> [ac|dc|both]   reads of that setting of the active scheme fail
  set no-audio                      no audio endpoint at all
  set no-system-sounds              the default endpoint has no System Sounds session
  set muted <true|false>            the System Sounds session's mute
  set beep <on|off>                 the system beep
  set default-endpoint <name>       make the endpoint the default, creating it if new
  set endpoint <name> gone|back     the endpoint goes away (unplugged: its System Sounds mute can
                                    be neither read nor set, and it is no default) or comes back
                                    with the state it had
  set screen <width> <height>       the primary screen's size (default 1920 1080)
  set monitor <left> <top> <width> <height>   one more monitor beside the primary; with more
                                    than one, each mouse event that reaches an application is
                                    logged with the cursor's position (" at <x>,<y>")
  set foreground <n|none>           the monitor that shows the foreground window (0 the primary,
                                    1 the first other one; default 0), or no foreground window
  set fail <what> [on|off]          make a call fail (off: no longer): keyboard-hook, mouse-hook,
                                    window-class, create-window, session-notification, beep-read;
                                    power-write: every power setting write is refused; or
                                    hook-thread-allocation: an allocation fails when the agent's
                                    hook thread dispatches a message (a session change); or
                                    hang-at-cursor-clip: the next agent's cursor clip never
                                    returns (it hangs before "ready"; the next one goes through);
                                    or journal-write: every settings journal write fails
  set hotkey-taken <vk>             another program holds hot keys on that key

Input (reaches the agent's hooks while one is installed; otherwise goes straight through)
  key <vk> down|up [sys] [injected]             vk decimal or 0x..; sys: WM_SYSKEYDOWN/UP
  mouse <left|right|middle|x1|x2> <down|up|double> [injected]
  mouse move|wheel|hwheel [injected]
  session <lock|unlock|logon|logoff|console-connect|console-disconnect|remote-connect|
          remote-disconnect|remote-control|create|terminate|<code>>
  send                              events from standard input, one per line, in order
  Each event prints how it ended: swallowed, passed, passed (no hook), hotkey <id>,
  hotkey <id> repeat (no message), window, no window. It returns only after the hooks have run
  and the delivered log is written.

Logs
  delivered                         what reached "the application under the cursor", one per line:
                                    the event as spelled above, "hotkey <id> <vk>" for a key that
                                    went to a hot-key thread, "session <code>" for a session change
                                    that reached a window
  calls [--names]                   the agent's system calls, one JSON object per line
                                    ({"call":..,"args":[..],"result":..,"thread":..}), or only names
  clear-logs                        empty both logs
  wait-hooks [seconds]              wait until an agent has both hooks installed (default 10 s)
  wait-delivered <count> [seconds]  wait until the delivered log has count lines (default 10 s)
  status                            the listening agent's hooks, hot keys and windows
  dir                               print the desktop's directory
  help                              this text

Exit codes: 0 done, 1 failed (no answer, unreadable state), 2 wrong usage, 3 timed out.

Watching a lock by hand:
  export SPARVEL_SIMDESK=/tmp/desk; sparvel-simdesk init
  sparvel-hook &                    (it prints {"event":"ready"})
  sparvel-simdesk show              power actions 0, muted, beep off, clip 960,540,961,541
  sparvel-simdesk key 65 down       swallowed
  sparvel-simdesk mouse left down; sleep 1; sparvel-simdesk mouse left up
  sparvel-simdesk delivered         mouse left down injected, mouse left up
  sparvel-simdesk session lock      the agent prints {"event":"session-lock"}
)";

}  // namespace simdesk::tool
