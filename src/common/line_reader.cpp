#include "common/line_reader.h"

#include <algorithm>
#include <utility>

#include "common/utf8.h"

namespace common {

namespace {

// Room for the longest accepted line plus the "\r" that may still be removed from it.
std::size_t kept_bytes_limit(std::size_t max_line) {
  return max_line == kUnboundedLine ? kUnboundedLine : max_line + 1;
}

}  // namespace

LineReader::LineReader(ByteSource source, std::size_t buffer_bytes, std::size_t max_line_bytes)
    : source_(std::move(source)),
      max_line_(max_line_bytes),
      buffer_(std::max<std::size_t>(buffer_bytes, 1)) {}

bool LineReader::refill() {
  if (failed_ || at_end_) return false;
  const std::ptrdiff_t count = source_(buffer_.data(), buffer_.size());
  if (count < 0 || static_cast<std::size_t>(count) > buffer_.size()) {
    failed_ = true;
    return false;
  }
  if (count == 0) {
    at_end_ = true;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(count);
  return true;
}

LineStatus LineReader::next(std::string& line) {
  line.clear();
  const std::size_t limit = kept_bytes_limit(max_line_);
  bool any_byte = false;
  bool overflow = false;
  bool terminated = false;
  while (!terminated) {
    if (begin_ == end_ && !refill()) {
      if (failed_) {
        line.clear();
        return LineStatus::error;
      }
      if (!any_byte) return LineStatus::end;
      break;
    }
    any_byte = true;
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* newline = std::find(first, last, '\n');
    terminated = newline != last;
    const std::size_t count = static_cast<std::size_t>(newline - first);
    const std::size_t kept = std::min(count, limit - line.size());
    line.append(first, kept);
    overflow = overflow || kept < count;
    begin_ += count + (terminated ? 1 : 0);
  }
  if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
  if (overflow || line.size() > max_line_) {
    line.clear();
    return LineStatus::too_long;
  }
  if (!is_valid_utf8(line)) {
    line.clear();
    return LineStatus::invalid_utf8;
  }
  return LineStatus::line;
}

}  // namespace common
