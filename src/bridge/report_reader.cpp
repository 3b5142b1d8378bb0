#include "bridge/report_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "bridge/agent_outcome.h"
#include "common/strict_json.h"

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
  if (name == "ready") return Ready{};
  if (name == "bye") return Bye{};
  return {};
}

namespace {

void act_on(const Report& report, const std::shared_ptr<AgentLife>& life) {
  if (const KeyPair* key = std::get_if<KeyPair>(&report)) {
    offer_key(*key);
  } else if (std::holds_alternative<SessionLock>(report)) {
    // The page hears of it first; the stop waits for the agent's exit, on the worker, while this
    // thread goes on draining the agent's output.
    emit_auto_unlock();
    tell_session_lock(life);
  } else if (std::holds_alternative<Ready>(report)) {
    tell_ready(life);
  } else if (std::holds_alternative<Bye>(report)) {
    life->note_bye();
  }
}

}  // namespace

common::LineStatus read_reports(common::ByteSource source, const std::shared_ptr<AgentLife>& life) {
  common::LineReader reader(std::move(source), common::kReadBufferBytes, kMaxReportLineBytes);
  std::string line;
  for (;;) {
    common::LineStatus status = reader.next(line);
    if (status == common::LineStatus::too_long) continue;
    if (status != common::LineStatus::line) return status;
    act_on(interpret_report_line(line), life);
  }
}

void read_agent_output(PipeEnd output, std::shared_ptr<AgentLife> life) {
  const common::LineStatus how = read_reports(pipe_source(output), life);
  output.reset();
  life->end_output(how);
  tell_output_ended(life, how);
}

}  // namespace bridge
