#include "agent/report_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  auto [sender, receiver] = common::make_bounded_queue<agent::HookReport>(4);
  ASSERT_TRUE(sender.try_send(agent::KeyPair{65, true}));
  ASSERT_TRUE(sender.try_send(agent::KeyPair{65, false}));
  { auto gone = std::move(sender); }
  testing::internal::CaptureStdout();
  agent::key_reporter_thread(std::move(receiver));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{\"down\":true,\"event\":\"key\",\"vk\":65}\n"
            "{\"down\":false,\"event\":\"key\",\"vk\":65}\n");
}

// Each session lock counted is written once, after the item that woke the reporter: its own
// item, or, when the queue had no room for that, whatever item comes next.
struct SessionLockCase {
  const char* name;
  std::vector<agent::HookReport> items;
  std::uint32_t counted;
  std::string expected;
};

void PrintTo(const SessionLockCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyReporterSessionLocks : public testing::TestWithParam<SessionLockCase> {
 protected:
  ~KeyReporterSessionLocks() override { agent::SESSION_LOCKS_UNREPORTED.store(0); }
};

TEST_P(KeyReporterSessionLocks, AreWrittenOnceEachAfterTheItemThatWokeTheReporter) {
  const SessionLockCase& c = GetParam();
  auto [sender, receiver] = common::make_bounded_queue<agent::HookReport>(4);
  for (const agent::HookReport& item : c.items) ASSERT_TRUE(sender.try_send(item));
  agent::SESSION_LOCKS_UNREPORTED.store(c.counted);
  { auto gone = std::move(sender); }
  testing::internal::CaptureStdout();
  agent::key_reporter_thread(std::move(receiver));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  EXPECT_EQ(agent::SESSION_LOCKS_UNREPORTED.load(), 0u);
}

const std::string kDownLine = "{\"down\":true,\"event\":\"key\",\"vk\":65}\n";
const std::string kUpLine = "{\"down\":false,\"event\":\"key\",\"vk\":65}\n";
const std::string kLockLine = "{\"event\":\"session-lock\"}\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyReporterSessionLocks,
    testing::Values(
        SessionLockCase{"own_item_behind_a_key",
                        {agent::KeyPair{65, true}, agent::SessionLockSeen{}},
                        1,
                        kDownLine + kLockLine},
        SessionLockCase{"no_item_of_its_own",
                        {agent::KeyPair{65, true}, agent::KeyPair{65, false}},
                        1,
                        kDownLine + kLockLine + kUpLine},
        SessionLockCase{"two_locks_one_item", {agent::SessionLockSeen{}}, 2, kLockLine + kLockLine},
        SessionLockCase{"woken_with_nothing_counted", {agent::SessionLockSeen{}}, 0, ""}),
    [](const testing::TestParamInfo<SessionLockCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
