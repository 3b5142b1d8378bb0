#include "simdesk/hotkeys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace simdesk {
namespace {

constexpr std::uint32_t kModifierMask = kModAlt | kModControl | kModShift | kModWin;

// VK_MENU, VK_CONTROL, VK_SHIFT with their left and right keys, and the two Windows keys.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 11> kModifierKeys{{
    {0x12, kModAlt},
    {0xA4, kModAlt},
    {0xA5, kModAlt},
    {0x11, kModControl},
    {0xA2, kModControl},
    {0xA3, kModControl},
    {0x10, kModShift},
    {0xA0, kModShift},
    {0xA1, kModShift},
    {0x5B, kModWin},
    {0x5C, kModWin},
}};

}  // namespace

bool HotKeyTable::add(const HotKey& hotkey) {
  for (const HotKey& h : hotkeys_) {
    bool same_id = h.thread == hotkey.thread && h.id == hotkey.id;
    bool same_key =
        h.vk == hotkey.vk && (h.modifiers & kModifierMask) == (hotkey.modifiers & kModifierMask);
    if (same_id || same_key) return false;
  }
  hotkeys_.push_back(hotkey);
  return true;
}

bool HotKeyTable::remove(std::uint32_t thread, int id) {
  auto it = std::find_if(hotkeys_.begin(), hotkeys_.end(),
                         [&](const HotKey& h) { return h.thread == thread && h.id == id; });
  if (it == hotkeys_.end()) return false;
  hotkeys_.erase(it);
  return true;
}

void HotKeyTable::remove_thread(std::uint32_t thread) {
  std::erase_if(hotkeys_, [&](const HotKey& h) { return h.thread == thread; });
}

bool KeyboardState::press(std::uint32_t vk) {
  return !down_.insert(vk).second;
}

void KeyboardState::release(std::uint32_t vk) {
  down_.erase(vk);
}

std::uint32_t KeyboardState::modifiers_except(std::uint32_t vk) const {
  std::uint32_t modifiers = 0;
  for (const auto& [key, flag] : kModifierKeys) {
    if (key != vk && down_.contains(key)) modifiers |= flag;
  }
  return modifiers;
}

KeyRoute route_key(const HotKeyTable& table, KeyboardState& keys, std::uint32_t vk, bool down) {
  if (!down) {
    keys.release(vk);
    return {};
  }
  std::uint32_t modifiers = keys.modifiers_except(vk);
  bool repeat = keys.press(vk);
  for (const HotKey& h : table.all()) {
    if (h.vk != vk || (h.modifiers & kModifierMask) != modifiers) continue;
    bool quiet = repeat && (h.modifiers & kModNoRepeat) != 0;
    return KeyRoute{.kind = quiet ? KeyRoute::quiet_repeat : KeyRoute::to_hotkey, .hotkey = h};
  }
  return {};
}

}  // namespace simdesk
