#include "agent/report_lines.h"

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "common/strict_json.h"

namespace agent {

namespace {

std::mutex& stdout_lock() {
  static std::mutex lock;
  return lock;
}

std::string event_only(const char* event) {
  return common::to_compact_json(nlohmann::json{{"event", event}});
}

}  // namespace

void emit_line(std::string text) noexcept {
  std::lock_guard<std::mutex> hold(stdout_lock());
  // Each step is tried even when an earlier one failed; a reader that went away is not our error.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

std::string ready_report() {
  return event_only("ready");
}
std::string bye_report() {
  return event_only("bye");
}
std::string session_lock_report() {
  return event_only("session-lock");
}

std::string key_report(const KeyPair& pair) {
  nlohmann::json report = nlohmann::json::object();
  report["event"] = "key";
  report["vk"] = pair.vk;
  report["down"] = pair.down;
  return common::to_compact_json(report);
}

void key_reporter_thread(KeyReceiver receiver) {
  while (std::optional<HookReport> report = receiver.receive()) {
    if (const KeyPair* pair = std::get_if<KeyPair>(&*report)) emit_line(key_report(*pair));
    // A lock seen while the queue was full has no item of its own: it is written after whatever
    // item comes next, so it may overtake keys still queued.
    for (std::uint32_t n = SESSION_LOCKS_UNREPORTED.exchange(0); n > 0; --n)
      emit_line(session_lock_report());
  }
}

}  // namespace agent
