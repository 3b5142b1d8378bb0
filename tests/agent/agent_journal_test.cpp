// sparvel-hook's settings journal on the stand-in desktop: a killed agent leaves it behind, and
// the next agent puts back what the lock still holds before it saves its own originals.
#include <gtest/gtest.h>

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
  const fs::path temporary = fs::path(desk.dir()) / "settings-journal.json.tmp";
  fs::create_directory(temporary);
  const json before = guarded(desk.show());
  Agent agent(desk);
  agent.write(kStop);
  expect_refused(agent, "cannot create " + temporary.string() + ": Is a directory");
  EXPECT_EQ(guarded(desk.show()), before);
  EXPECT_FALSE(fs::exists(journal_file(desk)));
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

TEST(AgentJournal, ACorruptJournalIsMovedAsideWithTheReasonOnStandardError) {
  SimDesk desk;
  std::ofstream(journal_file(desk)) << "garbage";
  Agent agent(desk);
  agent.expect_ready();
  const fs::path aside = fs::path(desk.dir()) / "settings-journal.unusable.json";
  EXPECT_EQ(read_text(aside), "garbage");
  EXPECT_EQ(agent.error_output(), "sparvel-hook: the settings journal " +
                                      journal_file(desk).string() +
                                      " cannot be used (it is not a settings journal); moved "
                                      "aside to " +
                                      aside.string() + ", nothing in it was put back\n");
  agent.close_input();
  EXPECT_EQ(agent.read_to_end().back(), kBye);
  EXPECT_EQ(agent.wait_exit(), 0);
  EXPECT_TRUE(fs::exists(aside));
}

}  // namespace
