// Hot keys as Windows routes them after the low-level hooks: a key press whose key and held
// modifiers match a registered hot key becomes WM_HOTKEY for the registering thread instead of
// reaching an application. With MOD_NOREPEAT the auto-repeated presses of a held key give no
// further WM_HOTKEY.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace simdesk {

inline constexpr std::uint32_t kModAlt = 0x1;
inline constexpr std::uint32_t kModControl = 0x2;
inline constexpr std::uint32_t kModShift = 0x4;
inline constexpr std::uint32_t kModWin = 0x8;
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

struct HotKey {
  int id = 0;
  std::uint32_t modifiers = 0;
  std::uint32_t vk = 0;
  std::uint32_t thread = 0;
  friend bool operator==(const HotKey&, const HotKey&) = default;
};

class HotKeyTable {
 public:
  // RegisterHotKey: fails when the thread already has the id, or the key with the same
  // modifiers is registered by anyone.
  bool add(const HotKey& hotkey);
  // UnregisterHotKey with no window: fails when the thread has no hot key with the id.
  bool remove(std::uint32_t thread, int id);
  void remove_thread(std::uint32_t thread);
  const std::vector<HotKey>& all() const { return hotkeys_; }

 private:
  std::vector<HotKey> hotkeys_;
};

// Which keys are down, as the keys that got past the hooks left them.
class KeyboardState {
 public:
  // Notes a press; answers whether the key was down already (an auto-repeat).
  bool press(std::uint32_t vk);
  void release(std::uint32_t vk);
  // MOD_ALT / MOD_CONTROL / MOD_SHIFT / MOD_WIN for the modifier keys down, except the key vk.
  std::uint32_t modifiers_except(std::uint32_t vk) const;

 private:
  std::set<std::uint32_t> down_;
};

struct KeyRoute {
  enum Kind { to_application, to_hotkey, quiet_repeat } kind = to_application;
  HotKey hotkey;
};

// Routes one key transition that passed the hooks and updates the keyboard state.
KeyRoute route_key(const HotKeyTable& table, KeyboardState& keys, std::uint32_t vk, bool down);

}  // namespace simdesk
