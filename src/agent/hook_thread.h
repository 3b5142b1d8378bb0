// The agent's hook thread: the hooks, the grabbed media keys and the session-watch window all
// belong to it, and it runs the message loop in which the system calls their procedures.
#pragma once

#include <array>
#include <cstdint>

#include "common/bounded_queue.h"

namespace agent {

struct HotKey {
  int id;
  std::uint32_t vk;
};

// Media, browser and launch keys, in the order of registration; volume up and down stay usable.
inline constexpr std::array<HotKey, 16> kMediaHotKeys{{
    {1000, 0xAD},  // volume mute
    {1001, 0xB0},  // next track
    {1002, 0xB1},  // previous track
    {1003, 0xB3},  // play/pause
    {1004, 0xB2},  // media stop
    {1005, 0xA6},  // browser back
    {1006, 0xA7},  // browser forward
    {1007, 0xA8},  // browser refresh
    {1008, 0xA9},  // browser stop
    {1009, 0xAA},  // browser search
    {1010, 0xAB},  // browser favourites
    {1011, 0xAC},  // browser home
    {1012, 0xB4},  // launch mail
    {1013, 0xB5},  // launch media select
    {1014, 0xB6},  // launch app 1
    {1015, 0xB7},  // launch app 2
}};

void register_media_hotkeys();
void unregister_media_hotkeys();

// How the hook thread's set-up ended.
enum class HookSetUp { done, keyboard_hook_failed, mouse_hook_failed };

// Installs both hooks and sets everything else up, sends its own thread id through thread_ids,
// runs the message loop until WM_QUIT (or a failed GetMessage), then undoes its registrations.
// The hooks end with the thread. A hook that cannot be installed ends the thread at once, before
// anything else is registered and without its id, and answers which hook failed.
HookSetUp hook_thread_main(common::QueueSender<std::uint32_t> thread_ids);

}  // namespace agent
