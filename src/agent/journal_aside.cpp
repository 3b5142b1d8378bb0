#include "agent/journal_aside.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "agent/os.h"

namespace agent {

namespace {

constexpr std::string_view kAsideEnd = ".json";

}  // namespace

std::string aside_name(std::uint64_t number) {
  return std::string(kAsidePrefix) + std::to_string(number) + std::string(kAsideEnd);
}

std::optional<std::uint32_t> aside_number(std::string_view name) {
  if (!name.starts_with(kAsidePrefix) || !name.ends_with(kAsideEnd)) return std::nullopt;
  const std::string_view digits =
      name.substr(kAsidePrefix.size(), name.size() - kAsidePrefix.size() - kAsideEnd.size());
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  // "07" or "+7" would name a file that aside_name never writes.
  if (aside_name(number) != name) return std::nullopt;
  return number;
}

std::optional<std::string> set_journal_aside() {
  std::vector<std::uint32_t> numbers;
  for (const std::string& name : os::set_aside_journal_names(kAsidePrefix))
    if (const std::optional<std::uint32_t> number = aside_number(name)) numbers.push_back(*number);
  const std::uint64_t next =
      numbers.empty() ? 1 : std::uint64_t{*std::max_element(numbers.begin(), numbers.end())} + 1;
  std::optional<std::string> aside = os::move_settings_journal_aside(aside_name(next));
  if (!aside) return std::nullopt;
  for (const std::uint32_t number : numbers)
    if (number + kKeptAside <= next) os::remove_set_aside_journal(aside_name(number));
  return aside;
}

}  // namespace agent
