// sparvel-hook's settings journal on the stand-in desktop: a killed agent leaves it behind, and
// the next agent puts back what the lock still holds before it saves its own originals.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "desk_views.h"

namespace {

using namespace harness;
using nlohmann::json;
namespace fs = std::filesystem;

// The settings the journal keeps: the cursor's clip and display count are not among them.
json journalled(const json& state) {
  return {{"power", state["power"]}, {"beep", state["beep"]}, {"audio", state["audio"]}};
}

fs::path journal_file(const SimDesk& desk) {
  return fs::path(desk.dir()) / "settings-journal.json";
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AgentJournal, ALockKeepsAJournalOfItsOriginalsAndItsStopRemovesIt) {
  SimDesk desk;
  desk.tool({"set", "power", "lid", "1", "2"});
  Agent agent(desk);
  agent.expect_ready();
  const json journal = json::parse(read_text(journal_file(desk)), nullptr, false);
  ASSERT_TRUE(journal.is_object()) << read_text(journal_file(desk));
  EXPECT_EQ(journal["beep"], true);
  EXPECT_EQ(journal["mute"], (json{{"endpoint", "speakers"}, {"muted", false}}));
  EXPECT_EQ(journal["power"]["scheme"], "{381B4222-F694-41F0-9685-FF5BB260DF2E}");
  EXPECT_EQ(journal["power"]["settings"][2],
            (json{{"setting", "{5CA83367-6E45-459F-A27B-476B1D01C936}"}, {"ac", 1}, {"dc", 2}}));
  expect_clean_stop(agent, kStop);
  EXPECT_FALSE(fs::exists(journal_file(desk)));
}

TEST(AgentJournal, AJournalThatCannotBeWrittenRefusesTheLockWithNothingChanged) {
  SimDesk desk;
  desk.tool({"set", "fail", "journal-write"});
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.write(kStop);
  expect_refused(
      agent, "cannot write " + journal_file(desk).string() + ": the stand-in refused the write");
  EXPECT_EQ(guarded(desk.show()), before);
  EXPECT_FALSE(fs::exists(journal_file(desk)));
}

// Makes file permissions hold for the programs this test starts even when it runs as root: a
// program started by root gets only the capabilities of the bounding set, and this takes the two
// that pass over permissions out of it (for this test process and whatever it starts later).
bool permissions_hold_for_started_programs() {
  if (::geteuid() != 0) return true;
  return ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
         ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

TEST(AgentJournal, AJournalThatCannotBeReadIsKeptAndPutBackOnceItCanBe) {
  if (!permissions_hold_for_started_programs()) {
    GTEST_SKIP() << "running as root without the right to drop the capabilities that pass over "
                    "file permissions: "
                 << std::strerror(errno);
  }
  SimDesk desk;
  const json before = desk.show();
  {
    Agent killed(desk);
    killed.expect_ready();
    killed.kill_now();
  }
  const std::string text = read_text(journal_file(desk));
  const json locked = guarded(desk.show());
  fs::permissions(journal_file(desk), fs::perms::none);
  desk.tool({"clear-logs"});

  Agent refused(desk);
  refused.write(kStop);
  expect_refused(refused, "sparvel-hook: the settings journal " + journal_file(desk).string() +
                              " cannot be read (Permission denied); it is kept for a later start "
                              "to put back, and the lock is refused");
  EXPECT_EQ(guarded(desk.show()), locked);
  fs::permissions(journal_file(desk), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_text(journal_file(desk)), text);
  // It had the hold, tried the journal again for a moment, and did nothing else.
  std::vector<std::string> calls = desk.lines_of({"calls", "--names"});
  ASSERT_GT(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "try_take_settings_journal_hold");
  EXPECT_EQ(calls.back(), "release_settings_journal_hold");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "read_settings_journal"),
            static_cast<std::ptrdiff_t>(calls.size()) - 2);

  Agent next(desk);
  next.expect_ready();
  expect_clean_stop(next, kStop);
  EXPECT_EQ(journalled(desk.show()), journalled(before));
  EXPECT_FALSE(fs::exists(journal_file(desk)));
  EXPECT_FALSE(fs::exists(fs::path(desk.dir()) / "settings-journal.unusable.1.json"));
}

TEST(AgentJournal, ADiagnosticLockNeitherWritesNorActsOnAJournal) {
  SimDesk desk;
  std::ofstream(journal_file(desk)) << R"({"beep":false})";
  Agent agent(desk, "1");
  agent.expect_ready();
  expect_clean_stop(agent, kStop);
  EXPECT_EQ(read_text(journal_file(desk)), R"({"beep":false})");
  EXPECT_EQ(desk.show()["beep"], true);
}

// An agent killed during a lock, then what happens before the next agent starts, and what that
// agent's lock leaves once it has stopped.
struct KillCase {
  const char* name;
  std::function<void(const SimDesk&)> meanwhile;
  std::function<void(const json& before, const json& after)> check;
  bool reported;  // the next agent writes about the journal on standard error
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

class KilledAgent : public testing::TestWithParam<KillCase> {};

TEST_P(KilledAgent, TheNextAgentPutsBackWhatTheLockStillHolds) {
  const KillCase& c = GetParam();
  SimDesk desk;
  const json before = desk.show();
  {
    Agent first(desk);
    first.expect_ready();
    first.kill_now();
  }
  ASSERT_TRUE(fs::exists(journal_file(desk)));
  expect_actions_zero(desk.show(), {"power_button", "sleep_button", "lid"});
  c.meanwhile(desk);

  Agent next(desk);
  next.expect_ready();
  expect_actions_zero(desk.show(), {"power_button", "sleep_button", "lid"});
  next.close_input();
  const std::vector<std::string> rest = next.read_to_end();
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), kBye);
  EXPECT_EQ(next.wait_exit(), 0);
  const std::string error = next.error_output();
  EXPECT_EQ(error.find("sparvel-hook: the settings journal ") != std::string::npos, c.reported)
      << error;

  const json after = desk.show();
  c.check(before, after);
  EXPECT_EQ(after["cursor"]["clip"], nullptr);
  EXPECT_FALSE(fs::exists(journal_file(desk)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledAgent,
    testing::Values(
        KillCase{"NothingChangedSince", [](const SimDesk&) {},
                 [](const json& before, const json& after) {
                   EXPECT_EQ(journalled(after), journalled(before));
                 },
                 false},
        // The power button's AC action set by hand after the kill stays; its DC action, still
        // "do nothing", goes back.
        KillCase{"PowerButtonChangedSince",
                 [](const SimDesk& desk) {
                   desk.tool({"set", "power", "button", "2", "0"});
                 },
                 [](const json& before, const json& after) {
                   EXPECT_EQ(active_settings(after)["power_button"], (json{{"ac", 2}, {"dc", 1}}));
                   EXPECT_EQ(active_settings(after)["lid"], active_settings(before)["lid"]);
                   EXPECT_EQ(after["audio"], before["audio"]);
                   EXPECT_EQ(after["beep"], true);
                 },
                 false},
        // A journal that is not one is never acted on: the lock's values stay, and the next
        // agent takes them for the originals.
        KillCase{"CorruptJournal",
                 [](const SimDesk& desk) {
                   std::ofstream(journal_file(desk), std::ios::trunc) << R"({"power":)";
                 },
                 [](const json&, const json& after) {
                   expect_actions_zero(after, {"power_button", "sleep_button", "lid"});
                   EXPECT_EQ(after["beep"], false);
                 },
                 true}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// A journal that was read and is no journal, or is larger than any journal, is set aside at once
// and nothing is written from it. Each one here would, if acted on, turn the beep back on (and the
// power button to an action that does not exist): both were left as a lock sets them.
struct UnusableCase {
  const char* name;
  std::string text;
  const char* reason;
};

void PrintTo(const UnusableCase& c, std::ostream* out) {
  *out << c.name;
}

class UnusableJournal : public testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableJournal, IsMovedAsideWithTheReasonAndNothingWrittenFromIt) {
  SimDesk desk;
  desk.tool({"set", "beep", "off"});
  desk.tool({"set", "power", "button", "0", "0"});
  std::ofstream(journal_file(desk), std::ios::binary) << GetParam().text;
  Agent agent(desk);
  agent.expect_ready();
  const fs::path aside = fs::path(desk.dir()) / "settings-journal.unusable.1.json";
  EXPECT_EQ(read_text(aside), GetParam().text);
  EXPECT_EQ(agent.error_output(), "sparvel-hook: the settings journal " +
                                      journal_file(desk).string() + " cannot be used (" +
                                      GetParam().reason + "); moved aside to " + aside.string() +
                                      "; nothing in it was put back\n");
  agent.close_input();
  EXPECT_EQ(agent.read_to_end().back(), kBye);
  EXPECT_EQ(agent.wait_exit(), 0);
  const json after = desk.show();
  EXPECT_EQ(after["beep"], false);
  EXPECT_EQ(active_settings(after)["power_button"], (json{{"ac", 0}, {"dc", 0}}));
  // Only the lock's own values were written: its zeros and, at its stop, what it had saved.
  for (const std::string& line : desk.lines_of({"calls"})) {
    const json call = json::parse(line);
    if (call["call"] == "power_write_ac" || call["call"] == "power_write_dc") {
      EXPECT_LE(call["args"][3].get<std::uint64_t>(), 3u) << line;
    }
    if (call["call"] == "set_beep") {
      EXPECT_EQ(call["args"], json::array({false})) << line;
    }
  }
}

const std::string kBeepOnJournal = R"({"beep":true})";

INSTANTIATE_TEST_SUITE_P(
    Journals, UnusableJournal,
    testing::Values(UnusableCase{"garbage", "garbage", "it is not a settings journal"},
                    UnusableCase{"power_action_out_of_range",
                                 R"({"beep":true,"power":{"scheme":)"
                                 R"("{381B4222-F694-41F0-9685-FF5BB260DF2E}","settings":[)"
                                 R"({"ac":4294967295,"dc":1,)"
                                 R"("setting":"{7648EFA3-DD9C-4E3E-B566-50F929386280}"}]}})",
                                 "it is not a settings journal"},
                    UnusableCase{"larger_than_any_journal",
                                 kBeepOnJournal + std::string(64 * 1024, ' '),
                                 "it is larger than 65536 bytes"}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

TEST(AgentJournal, AnUnusableJournalNeverReplacesOneSetAsideBefore) {
  SimDesk desk;
  for (const char* text : {"first", "second"}) {
    std::ofstream(journal_file(desk)) << text;
    Agent agent(desk);
    agent.expect_ready();
    agent.write(kStop);
    EXPECT_EQ(agent.read_to_end(), std::vector<std::string>{kBye});
    EXPECT_EQ(agent.wait_exit(), 0);
  }
  EXPECT_EQ(read_text(fs::path(desk.dir()) / "settings-journal.unusable.1.json"), "first");
  EXPECT_EQ(read_text(fs::path(desk.dir()) / "settings-journal.unusable.2.json"), "second");
}

}  // namespace
