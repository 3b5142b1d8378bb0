// Report lines as the reader sees them once their "\n" is gone, with what each asks of the
// bridge. Shared by the line interpretation test and the test that sends them through a pipe.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bridge/report_reader.h"
#include "support/report_print.h"

namespace bridge_test {

struct ReportCase {
  std::string name;
  std::string line;
  bridge::Report expected;
};

inline void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

inline std::string nested_key_line(int extra_levels) {
  return R"({"event":"key","vk":9,"x":)" + std::string(extra_levels, '[') +
         std::string(extra_levels, ']') + "}";
}

inline std::vector<ReportCase> report_cases() {
  using bridge::Bye;
  using bridge::KeyPair;
  using bridge::Ready;
  using bridge::SessionLock;
  const bridge::Report ignored{};
  return {
      {"agent_member_order", R"({"down":true,"event":"key","vk":65})", KeyPair{65, true}},
      {"other_member_order", R"({"event":"key","vk":65,"down":true})", KeyPair{65, true}},
      {"release", R"({"down":false,"event":"key","vk":65})", KeyPair{65, false}},
      {"no_vk_no_down", R"({"event":"key"})", KeyPair{0, false}},
      {"vk_above_32_bits_wraps", R"({"event":"key","vk":4294967361})", KeyPair{65, false}},
      {"vk_largest_32_bit", R"({"event":"key","vk":4294967295})", KeyPair{4294967295u, false}},
      {"vk_largest_64_bit", R"({"event":"key","vk":18446744073709551615})",
       KeyPair{4294967295u, false}},
      {"vk_above_64_bits", R"({"event":"key","vk":18446744073709551616})", KeyPair{0, false}},
      {"vk_negative", R"({"event":"key","vk":-1,"down":true})", KeyPair{0, true}},
      {"vk_fraction", R"({"event":"key","vk":65.0})", KeyPair{0, false}},
      {"vk_exponent", R"({"event":"key","vk":6.5e1})", KeyPair{0, false}},
      {"vk_string", R"({"event":"key","vk":"65"})", KeyPair{0, false}},
      {"vk_null", R"({"event":"key","vk":null})", KeyPair{0, false}},
      {"vk_bool", R"({"event":"key","vk":true})", KeyPair{0, false}},
      {"down_string", R"({"event":"key","vk":65,"down":"true"})", KeyPair{65, false}},
      {"down_number", R"({"event":"key","vk":65,"down":1})", KeyPair{65, false}},
      {"down_null", R"({"event":"key","vk":65,"down":null})", KeyPair{65, false}},
      {"blanks_around", " \t{\"event\":\"key\",\"vk\":66,\"down\":true} ", KeyPair{66, true}},
      {"carriage_return_left", "{\"event\":\"key\",\"vk\":67,\"down\":true}\r", KeyPair{67, true}},
      {"escaped_event_name", R"({"event":"k\u0065y","vk":3})", KeyPair{3, false}},
      {"last_duplicate_counts", R"({"event":"ready","event":"key","vk":7})", KeyPair{7, false}},
      {"nested_127_levels", nested_key_line(126), KeyPair{9, false}},
      {"session_lock", R"({"event":"session-lock"})", SessionLock{}},
      {"session_lock_extra_member", R"({"x":[1],"event":"session-lock"})", SessionLock{}},
      {"nested_128_levels", nested_key_line(127), ignored},
      {"letter_after_object", R"({"event":"key","vk":65,"down":true}x)", ignored},
      {"byte_order_mark_before", "\xEF\xBB\xBF{\"event\":\"session-lock\"}", ignored},
      {"empty", "", ignored},
      {"blank", "   ", ignored},
      {"array_around_key", R"([{"event":"key","vk":65,"down":true}])", ignored},
      {"key_in_capitals", R"({"event":"KEY","vk":65})", ignored},
      {"session_lock_in_capitals", R"({"event":"Session-Lock"})", ignored},
      {"ready", R"({"event":"ready"})", Ready{}},
      {"ready_in_capitals", R"({"event":"Ready"})", ignored},
      {"bye", R"({"event":"bye"})", Bye{}},
      {"bye_in_capitals", R"({"event":"Bye"})", ignored},
      {"other_event", R"({"event":"key-up","vk":65})", ignored},
      {"event_number", R"({"event":1})", ignored},
      {"event_null", R"({"event":null,"vk":65})", ignored},
      {"no_event", R"({"vk":65})", ignored},
      {"not_json", "key 65 down", ignored},
      {"json_string", R"("key")", ignored},
  };
}

}  // namespace bridge_test
