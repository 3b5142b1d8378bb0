#include "agent/journal_aside.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <thread>
#include <vector>

#include "agent/os.h"

namespace agent {

namespace {

constexpr std::string_view kAsideEnd = ".json";
constexpr std::uint32_t kHighestNumber = std::numeric_limits<std::uint32_t>::max();

std::vector<std::uint32_t> numbers_in_use() {
  std::vector<std::uint32_t> numbers;
  for (const std::string& name : os::set_aside_journal_names(kAsidePrefix))
    if (const std::optional<std::uint32_t> number = aside_number(name)) numbers.push_back(*number);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// With the highest number taken (by a name someone placed there, as no count reaches it), the
// journals set aside are numbered again from 1 in their order, so that the next one has a number
// and the oldest ones are still the first removed. In ascending order each new number is free:
// the ones below it are those just renumbered.
std::vector<std::uint32_t> renumbered(const std::vector<std::uint32_t>& numbers) {
  std::vector<std::uint32_t> now;
  for (const std::uint32_t number : numbers) {
    const std::uint32_t wanted = static_cast<std::uint32_t>(now.size()) + 1;
    if (number == wanted || os::rename_set_aside_journal(aside_name(number), aside_name(wanted))) {
      now.push_back(wanted);
    } else {
      now.push_back(number);
    }
  }
  std::sort(now.begin(), now.end());
  return now;
}

std::optional<std::string> move_aside_once() {
  std::vector<std::uint32_t> numbers = numbers_in_use();
  if (!numbers.empty() && numbers.back() == kHighestNumber) numbers = renumbered(numbers);
  if (!numbers.empty() && numbers.back() == kHighestNumber) return std::nullopt;
  const std::uint32_t next = numbers.empty() ? 1 : numbers.back() + 1;
  std::optional<std::string> aside = os::move_settings_journal_aside(aside_name(next));
  if (!aside) return std::nullopt;
  for (const std::uint32_t number : numbers)
    if (std::uint64_t{number} + kKeptAside <= next)
      os::remove_set_aside_journal(aside_name(number));
  return aside;
}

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

std::optional<std::string> set_journal_aside(int retries, std::chrono::milliseconds pause) {
  std::optional<std::string> aside = move_aside_once();
  for (int retry = 0; retry < retries && !aside; ++retry) {
    std::this_thread::sleep_for(pause);
    aside = move_aside_once();
  }
  return aside;
}

}  // namespace agent
