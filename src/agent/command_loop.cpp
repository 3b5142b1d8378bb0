#include "agent/command_loop.h"

#include <string>

#include "common/strict_json.h"

namespace agent {

bool is_stop_command(std::string_view line) {
  const std::optional<nlohmann::json> value = common::parse_strict_json(line);
  if (!value || !value->is_object()) return false;
  const auto cmd = value->find("cmd");
  return cmd != value->end() && cmd->is_string() && cmd->get_ref<const std::string&>() == "stop";
}

void run_command_loop(common::ByteSource input) {
  common::LineReader reader(std::move(input));
  std::string line;
  for (;;) {
    switch (reader.next(line)) {
      case common::LineStatus::line:
        if (is_stop_command(line)) return;
        break;
      case common::LineStatus::too_long:
        break;
      case common::LineStatus::end:
      case common::LineStatus::error:
      case common::LineStatus::invalid_utf8:
        return;
    }
  }
}

}  // namespace agent
