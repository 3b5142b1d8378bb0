// The bridge's reading of the agent's output: any bytes, framed with a bound on the line length,
// and every line turned into a key pair, a session lock or nothing. A key pair must carry the
// line's "vk" modulo 2^32 (0 unless it is a plain non-negative integer) and "down" only when it
// is the literal true; only "key", "session-lock" and "ready" are ever acted on.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/report_reader.h"
#include "fuzz_check.h"
#include "line_model.h"

namespace {

void check_report(const std::string& line) {
  const bridge::Report report = bridge::interpret_report_line(line);
  if (std::holds_alternative<std::monostate>(report)) return;
  // Whatever the strict reading accepts, the library's ordinary parser reads as well.
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  FUZZ_CHECK(value.is_object());
  FUZZ_CHECK(value.contains("event") && value["event"].is_string());
  const std::string& event = value["event"].get_ref<const std::string&>();
  if (const auto* key = std::get_if<bridge::KeyPair>(&report)) {
    FUZZ_CHECK(event == "key");
    std::uint64_t vk = 0;
    if (value.contains("vk") && value["vk"].is_number_unsigned()) {
      vk = value["vk"].get<std::uint64_t>();
    }
    FUZZ_CHECK(key->vk == static_cast<std::uint32_t>(vk % (std::uint64_t{1} << 32)));
    FUZZ_CHECK(key->down == (value.contains("down") && value["down"] == true));
  } else if (std::holds_alternative<bridge::Ready>(report)) {
    FUZZ_CHECK(event == "ready");
  } else if (std::holds_alternative<bridge::Bye>(report)) {
    FUZZ_CHECK(event == "bye");
  } else {
    FUZZ_CHECK(event == "session-lock");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // First byte: the line bound for the framing check (the real one, 64 KiB, is beyond the
  // inputs' size); second: the read size.
  std::size_t bound = size > 0 ? data[0] % 64 : 0;
  std::string_view pattern = input.substr(size > 1 ? 1 : size, size > 1 ? 1 : 0);
  std::string_view bytes = input.substr(size > 1 ? 2 : size);

  common::LineReader bounded(fuzz::chunked_source(bytes, pattern), 5, bound);
  FUZZ_CHECK(fuzz::read_lines(bounded) == fuzz::model_lines(bytes, bound));

  common::LineReader reader(fuzz::chunked_source(bytes, pattern), common::kReadBufferBytes,
                            bridge::kMaxReportLineBytes);
  const fuzz::Framed lines = fuzz::read_lines(reader);
  FUZZ_CHECK(lines == fuzz::model_lines(bytes, bridge::kMaxReportLineBytes));
  for (const auto& [status, line] : lines) {
    if (status == common::LineStatus::line) check_report(line);
  }
  // The whole line as it stands, even with "\n" inside: interpreting it must never fail either.
  check_report(std::string(bytes));
  return 0;
}
