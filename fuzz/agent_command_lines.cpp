// The agent's command input: any bytes, cut into reads of any size, framed into lines and checked
// for the stop command. The framing must match the model whatever the read sizes, and the stop
// recognition must not depend on white space around the value.
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/command_loop.h"
#include "fuzz_check.h"
#include "line_model.h"

namespace {

void check_stop_recognition(const std::string& line) {
  const bool stop = agent::is_stop_command(line);
  FUZZ_CHECK(stop == agent::is_stop_command(" \t" + line + "\r\n "));
  if (!stop) return;
  FUZZ_CHECK(line.find('{') != std::string::npos);
  FUZZ_CHECK(!agent::is_stop_command("[" + line + "]"));
  FUZZ_CHECK(!agent::is_stop_command(line + "x"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first bytes choose the read sizes; the rest is what arrives on standard input.
  const std::size_t split = size == 0 ? 0 : std::min<std::size_t>(data[0] % 8 + 1, size);
  const std::string_view pattern = split > 1 ? input.substr(1, split - 1) : std::string_view();
  const std::string_view bytes = input.substr(split);

  const fuzz::Framed expected = fuzz::model_lines(bytes, common::kUnboundedLine);
  for (std::string_view chunks : {pattern, std::string_view("\x01"), std::string_view()}) {
    common::LineReader reader(fuzz::chunked_source(bytes, chunks), 7);
    FUZZ_CHECK(fuzz::read_lines(reader) == expected);
  }

  // Where the loop must leave off: after the stop line, or at the first line that is not UTF-8.
  std::size_t stop_end = bytes.size();
  std::size_t offset = 0;
  for (const auto& [status, line] : expected) {
    std::size_t newline = bytes.find('\n', offset);
    offset = newline == std::string_view::npos ? bytes.size() : newline + 1;
    if (status == common::LineStatus::line) check_stop_recognition(line);
    bool ends = status == common::LineStatus::invalid_utf8 ||
                (status == common::LineStatus::line && agent::is_stop_command(line));
    if (ends) {
      stop_end = offset;
      break;
    }
  }
  // One byte per read: the loop returns having read exactly up to there (plus the read that
  // finds the end, when the last line has no terminator).
  std::size_t read_bytes = 0;
  common::ByteSource counted = [&, inner = fuzz::chunked_source(bytes, "\x01")](
                                   char* buffer, std::size_t count) mutable {
    std::ptrdiff_t got = inner(buffer, count);
    read_bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
    return got;
  };
  agent::run_command_loop(counted);
  FUZZ_CHECK(read_bytes == stop_end);
  return 0;
}
