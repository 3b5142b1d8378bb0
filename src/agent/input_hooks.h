// The low-level keyboard and mouse hook procedures, as portable decisions. The platform layer
// wraps each in the procedure the system calls: copy the fields, decide, then swallow or pass on.
#pragma once

#include <cstdint>

namespace agent {

enum class HookVerdict { pass, swallow };

// n_code and w_param as the system passes them; vk_code is KBDLLHOOKSTRUCT::vkCode.
HookVerdict keyboard_hook_proc(std::int32_t n_code, std::uint64_t w_param,
                               std::uint32_t vk_code) noexcept;

// injected is MSLLHOOKSTRUCT::flags & LLMHF_INJECTED, extra_info its dwExtraInfo. An injected
// event is our own replayed press only with its marker (click_filter.h); every other injected
// event is swallowed during a lock and never touches the press-and-hold state. Once ACTIVE is
// false every event passes, but physical releases and our own replayed presses still settle a
// press.
HookVerdict mouse_hook_proc(std::int32_t n_code, std::uint64_t w_param, bool injected,
                            std::uint64_t extra_info = 0) noexcept;

}  // namespace agent
