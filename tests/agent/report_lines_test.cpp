#include "agent/report_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyLineCase {
  agent::KeyPair pair;
  const char* line;
};

void PrintTo(const KeyLineCase& c, std::ostream* out) {
  *out << c.line;
}

class KeyLine : public testing::TestWithParam<KeyLineCase> {};

TEST_P(KeyLine, IsCompactWithMembersInNameOrder) {
  EXPECT_EQ(agent::key_report(GetParam().pair), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, KeyLine,
    testing::Values(KeyLineCase{{65, true}, R"({"down":true,"event":"key","vk":65})"},
                    KeyLineCase{{65, false}, R"({"down":false,"event":"key","vk":65})"},
                    KeyLineCase{{0, true}, R"({"down":true,"event":"key","vk":0})"},
                    KeyLineCase{{4294967295u, false},
                                R"({"down":false,"event":"key","vk":4294967295})"}));

TEST(ReportLines, EventOnlyReports) {
  EXPECT_EQ(agent::ready_report(), R"({"event":"ready"})");
  EXPECT_EQ(agent::session_lock_report(), R"({"event":"session-lock"})");
  EXPECT_EQ(agent::bye_report(), R"({"event":"bye"})");
}

TEST(ReportLines, EmitLineWritesOneTerminatedLineAtATime) {
  testing::internal::CaptureStdout();
  agent::emit_line(agent::ready_report());
  agent::emit_line("");
  agent::emit_line(agent::key_report({13, true}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{\"event\":\"ready\"}\n\n{\"down\":true,\"event\":\"key\",\"vk\":13}\n");
}

TEST(ReportLines, KeyReporterTurnsQueuedPairsIntoLinesUntilSendersAreGone) {
  auto [sender, receiver] = common::make_bounded_queue<agent::KeyPair>(4);
  ASSERT_TRUE(sender.try_send({65, true}));
  ASSERT_TRUE(sender.try_send({65, false}));
  { auto gone = std::move(sender); }
  testing::internal::CaptureStdout();
  agent::key_reporter_thread(std::move(receiver));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{\"down\":true,\"event\":\"key\",\"vk\":65}\n"
            "{\"down\":false,\"event\":\"key\",\"vk\":65}\n");
}

}  // namespace
