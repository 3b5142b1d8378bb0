// A test double for os.h: a small desktop that records every call the agent makes, in order, and
// answers from a state that each test arranges.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/os.h"

namespace fake_os {

inline constexpr os::Guid kBalanced{
    0x381B4222, 0xF694, 0x41F0, {0x96, 0x85, 0xFF, 0x5B, 0xB2, 0x60, 0xDF, 0x2E}};
inline constexpr os::Guid kSaver{
    0xA1841308, 0x3541, 0x4FAB, {0xBC, 0x81, 0xF7, 0x15, 0x56, 0xF2, 0x0B, 0x4A}};

// One power setting of one scheme; a value that is nullopt cannot be read.
struct PowerCell {
  std::optional<std::uint32_t> ac;
  std::optional<std::uint32_t> dc;
  friend bool operator==(const PowerCell&, const PowerCell&) = default;
};

struct Desk {
  std::optional<os::Guid> active_scheme = kBalanced;
  // Keyed by "<scheme>/<setting>", names as in name_of().
  std::map<std::string, PowerCell> power;
  // Audio endpoints by id, each with its System Sounds session's mute; the default one by id
  // (empty: no default endpoint). An endpoint missing from the map has gone.
  std::map<std::string, bool> system_sounds = {{"speakers", false}};
  std::string default_endpoint = "speakers";
  bool beep = true;
  bool beep_read_fails = false;
  // Writes the system refuses: they change nothing and answer false.
  bool power_writes_refused = false;
  bool beep_write_refused = false;
  // The journal's hold: held by another agent for that many tries from now, or failing; whether
  // this agent has it.
  int hold_busy_tries = 0;
  bool hold_fails = false;
  bool hold_taken = false;
  std::string hold_record;                   // what this agent recorded when it took the hold
  std::optional<std::string> holder_record;  // what read_journal_holder finds
  // The processes there are, by id; ending one removes it and frees the hold it kept.
  std::map<std::uint32_t, os::ProcessNow> processes;
  os::ProcessMark self{100, 1000};
  std::optional<os::ProcessMark> parent = os::ProcessMark{50, 500};
  std::vector<os::ProcessMark> ended;
  // The settings journal: its text, or none; reading it may fail (that many reads from now), and
  // so may writing it.
  std::optional<std::string> journal;
  int journal_unreadable_reads = 0;
  bool journal_not_regular = false;             // what is at the journal's name is no regular file
  bool journal_immovable = false;               // it cannot be moved aside
  std::optional<int> journal_writes_that_work;  // nothing: every write works
  std::map<std::string, std::string> journals_aside;  // by name: what was moved aside
  std::optional<os::Rect> foreground_monitor;         // none: no foreground window
  std::int32_t width = 1920;
  std::int32_t height = 1080;
  bool keyboard_hook_fails = false;
  bool mouse_hook_fails = false;
  bool window_fails = false;
  bool screen_metrics_fatal = false;  // screen_width() raises a fatal error
  std::uint32_t thread_id = 4242;
  std::vector<std::string> calls;
  std::vector<std::uint8_t> injected;              // buttons passed to send_mouse_button_down
  std::vector<std::uint64_t> injected_extra_info;  // and the extra information of each
  bool send_input_fails = false;
};

// Short names for the GUIDs the agent uses: "balanced", "saver", "power", "sleep", "lid".
std::string name_of(const os::Guid& guid);

// Resets the desk to the given state and empties the message queue.
void reset(Desk desk = {});
Desk snapshot();
// Changes the desk in place, as another program would while the agent runs.
void change(const std::function<void(Desk&)>& how);

// Queues a message for the thread that runs get_message.
void post(const os::Message& message);

// Blocks until the agent's hook thread is inside get_message (its set-up is done).
void wait_for_message_loop();

// A desk with every setting readable: power AC 3 / DC 1, sleep 1 / 1, lid 1 / 2.
Desk desk_with_power();

// A desk with no audio endpoint at all.
Desk desk_without_audio();

}  // namespace fake_os
