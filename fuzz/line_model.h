// A plain model of the line framing both programs use, written apart from common::LineReader so
// the fuzz targets can hold the reader to it: split at "\n", drop one "\r" before it, then a line
// longer than the bound is too long and one that is not UTF-8 is invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/line_reader.h"

namespace fuzz {

using Framed = std::vector<std::pair<common::LineStatus, std::string>>;

// UTF-8 by the table of well-formed byte sequences: the allowed range of each byte after the lead.
inline bool reference_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint8_t lead = bytes[i];
    std::size_t tail = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead <= 0x7F) {
      tail = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      tail = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      tail = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (tail > 0 && i + tail >= text.size()) return false;  // truncated at the end
    for (std::size_t k = 1; k <= tail; ++k) {
      std::uint8_t next = bytes[i + k];
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += tail + 1;
  }
  return true;
}

inline Framed model_lines(std::string_view bytes, std::size_t max_line) {
  Framed framed;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t newline = bytes.find('\n', at);
    bool terminated = newline != std::string_view::npos;
    std::string piece(bytes.substr(at, terminated ? newline - at : std::string_view::npos));
    at = terminated ? newline + 1 : bytes.size();
    if (terminated && !piece.empty() && piece.back() == '\r') piece.pop_back();
    if (piece.size() > max_line) {
      framed.emplace_back(common::LineStatus::too_long, "");
    } else if (!reference_utf8(piece)) {
      framed.emplace_back(common::LineStatus::invalid_utf8, "");
    } else {
      framed.emplace_back(common::LineStatus::line, std::move(piece));
    }
  }
  return framed;
}

inline Framed read_lines(common::LineReader& reader) {
  Framed framed;
  std::string line;
  for (;;) {
    common::LineStatus status = reader.next(line);
    if (status == common::LineStatus::end || status == common::LineStatus::error) return framed;
    framed.emplace_back(status, line);
  }
}

}  // namespace fuzz
