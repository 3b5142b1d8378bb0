// Where a settings journal that cannot be used goes: beside the journal, under a name of its own
// ("settings-journal.unusable.<n>.json", n counting up), so that one never replaces another. The
// last few are kept for someone to look at; no agent reads them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace agent {

inline constexpr std::string_view kAsidePrefix = "settings-journal.unusable.";
inline constexpr std::size_t kKeptAside = 5;

std::string aside_name(std::uint64_t number);

// The number of a name that aside_name gives, written exactly so; nothing for any other name.
std::optional<std::uint32_t> aside_number(std::string_view name);

// Moves the journal aside under the number after the highest one there, then removes all but the
// last kKeptAside; answers its new location, or nothing when it could not be moved. A move that
// fails (another program has the file open, a name taken meanwhile) is tried again retries times,
// pause apart.
std::optional<std::string> set_journal_aside(int retries, std::chrono::milliseconds pause);

}  // namespace agent
