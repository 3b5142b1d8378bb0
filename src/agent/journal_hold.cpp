#include "agent/journal_hold.h"

#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "common/fatal.h"

namespace agent {

namespace {

using nlohmann::json;

json mark_json(const os::ProcessMark& mark) {
  return {{"pid", mark.pid}, {"started", mark.started}};
}

std::optional<os::ProcessMark> mark_from(const json& value) {
  if (!value.is_object() || !value.contains("pid") || !value.contains("started") ||
      !value["pid"].is_number_unsigned() || !value["started"].is_number_unsigned())
    return std::nullopt;
  const std::uint64_t pid = value["pid"].get<std::uint64_t>();
  if (pid == 0 || pid > UINT32_MAX) return std::nullopt;
  return os::ProcessMark{static_cast<std::uint32_t>(pid), value["started"].get<std::uint64_t>()};
}

std::string own_record() {
  const std::optional<os::ProcessMark> self = os::current_process_mark();
  if (!self) return {};
  return holder_record_text({*self, os::parent_process_mark()});
}

struct Look {
  Holder holder = Holder::none;
  std::optional<HolderRecord> record;
};

Look look_at_holder() {
  const std::optional<std::string> text = os::read_journal_holder();
  if (!text) return {};
  std::optional<HolderRecord> record = parse_holder_record(*text);
  if (!record) return {};
  return {classify_holder(*record), std::move(record)};
}

void end_orphan(const HolderRecord& record) {
  const bool ended = os::end_process(record.holder);
  common::write_fatal_message(
      "sparvel-hook: agent " + std::to_string(record.holder.pid) + " holds the settings journal " +
      os::settings_journal_location() + " and the program that started it is gone; " +
      (ended ? "it was ended so that its journal can be put back" : "it could not be ended"));
}

std::string seconds(std::chrono::milliseconds wait) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
}

}  // namespace

std::string holder_record_text(const HolderRecord& record) {
  json text{{"holder", mark_json(record.holder)}};
  if (record.parent) text["parent"] = mark_json(*record.parent);
  return text.dump();
}

std::optional<HolderRecord> parse_holder_record(const std::string& text) {
  const json value = json::parse(text, nullptr, false);
  if (!value.is_object() || !value.contains("holder")) return std::nullopt;
  const std::optional<os::ProcessMark> holder = mark_from(value["holder"]);
  if (!holder) return std::nullopt;
  HolderRecord record{*holder, std::nullopt};
  if (value.contains("parent")) {
    record.parent = mark_from(value["parent"]);
    if (!record.parent) return std::nullopt;
  }
  return record;
}

Holder classify_holder(const HolderRecord& record) {
  const std::optional<os::ProcessNow> holder = os::look_up_process(record.holder.pid);
  if (!holder || holder->started != record.holder.started) return Holder::none;
  // Without a recorded parent nothing tells an orphan from a window's agent: it is waited for.
  if (!record.parent) return Holder::agent;
  const std::optional<os::ProcessNow> parent = os::look_up_process(record.parent->pid);
  const bool parent_there =
      parent && parent->started == record.parent->started && holder->parent == record.parent->pid;
  return parent_there ? Holder::agent : Holder::orphan;
}

JournalHold::JournalHold(std::chrono::milliseconds wait) {
  const std::string record = own_record();
  const auto give_up = std::chrono::steady_clock::now() + wait;
  Look last;
  bool orphan_ended = false;
  for (;;) {
    const os::HoldTry attempt = os::try_take_settings_journal_hold(record);
    if (attempt.outcome == os::HoldTry::Outcome::taken) {
      if (!attempt.error.empty())
        common::write_fatal_message("sparvel-hook: the settings journal's holder cannot be " +
                                    std::string("recorded (") + attempt.error +
                                    "); a later start cannot tell whether this agent is orphaned");
      return;
    }
    if (attempt.outcome == os::HoldTry::Outcome::failed)
      common::fatal("sparvel-hook: the settings journal's hold cannot be taken (" + attempt.error +
                    "); the lock is refused before anything is changed");
    last = look_at_holder();
    // Once: an orphan that could not be ended is not tried again, it is waited for.
    if (last.holder == Holder::orphan && !orphan_ended) {
      end_orphan(*last.record);
      orphan_ended = true;
      continue;
    }
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(kHoldRetryPause);
  }
  if (last.holder == Holder::none)
    common::fatal("sparvel-hook: the settings journal's hold " +
                  os::settings_journal_hold_location() +
                  " is kept by another program, not by an agent, after " + seconds(wait) +
                  "; the lock is refused before anything is changed");
  common::fatal("sparvel-hook: another agent still holds the settings journal " +
                os::settings_journal_location() + " after " + seconds(wait) +
                "; the lock is refused before anything is changed");
}

JournalHold::~JournalHold() {
  try {
    os::release_settings_journal_hold();
  } catch (...) {
    // Only its logging can fail; the hold itself goes with the process, which is about to end.
  }
}

}  // namespace agent
