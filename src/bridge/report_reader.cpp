#include "bridge/report_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "bridge/agent_control.h"
#include "common/strict_json.h"
#include "common/thread_spawn.h"

namespace bridge {

namespace {

// The low 32 bits of a non-negative integer written without fraction or exponent; 0 otherwise.
std::uint32_t key_code(const nlohmann::json& report) {
  auto vk = report.find("vk");
  if (vk == report.end() || !vk->is_number_unsigned()) return 0;
  return static_cast<std::uint32_t>(vk->get<std::uint64_t>());
}

bool key_pressed(const nlohmann::json& report) {
  auto down = report.find("down");
  return down != report.end() && down->is_boolean() && down->get<bool>();
}

}  // namespace

Report interpret_report_line(std::string_view line) {
  std::optional<nlohmann::json> report = common::parse_strict_json(line);
  if (!report || !report->is_object()) return {};
  auto event = report->find("event");
  if (event == report->end() || !event->is_string()) return {};
  const std::string& name = event->get_ref<const std::string&>();
  if (name == "key") return KeyPair{key_code(*report), key_pressed(*report)};
  if (name == "session-lock") return SessionLock{};
  return {};
}

namespace {

void act_on(const Report& report) {
  if (const KeyPair* key = std::get_if<KeyPair>(&report)) {
    offer_key(*key);
  } else if (std::holds_alternative<SessionLock>(report)) {
    // The page hears of it first; the stop waits for the agent's exit, so it runs on its own
    // thread while this one goes on draining the agent's output.
    emit_auto_unlock();
    common::spawn_detached(stop_agent_in_background);
  }
}

}  // namespace

void read_reports(common::ByteSource source) {
  common::LineReader reader(std::move(source), common::kReadBufferBytes, kMaxReportLineBytes);
  std::string line;
  for (;;) {
    common::LineStatus status = reader.next(line);
    if (status == common::LineStatus::too_long) continue;
    if (status != common::LineStatus::line) return;
    act_on(interpret_report_line(line));
  }
}

void read_agent_output(PipeEnd output) {
  read_reports(pipe_source(output));
}

void stop_agent_in_background() {
  stop_agent();
}

}  // namespace bridge
