// sparvel-hook started only to put settings back (SPARVEL_PUT_BACK=1): it takes the journal's
// hold, puts back what a journal left by an agent that did not stop holds, says "bye" and exits,
// whatever its input does, and changes nothing else: no hook, no window, no cursor clip, no journal
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desk_views.h"

namespace {

using namespace harness;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string kPutBack = "SPARVEL_PUT_BACK=1";

fs::path journal_file(const SimDesk& desk) {
  return fs::path(desk.dir()) / "settings-journal.json";
}

// The calls a start that only puts back may make: the hold, the journal's read and removal, and
// the reads and writes that put the journalled values back.
const std::set<std::string> kPutBackCalls = {
    "try_take_settings_journal_hold",
    "release_settings_journal_hold",
    "read_settings_journal",
    "remove_settings_journal",
    "power_get_active_scheme",
    "power_read_ac",
    "power_read_dc",
    "power_write_ac",
    "power_write_dc",
    "power_set_active_scheme",
    "get_beep",
    "set_beep",
    "com_initialize",
    "com_uninitialize",
    "get_system_sounds_mute",
    "set_system_sounds_mute",
    "clip_cursor_none",
};

std::vector<json> calls_after(const SimDesk& desk, std::size_t skipped) {
  std::vector<json> calls;
  const std::vector<std::string> lines = desk.lines_of({"calls"});
  for (std::size_t i = skipped; i < lines.size(); ++i) calls.push_back(json::parse(lines[i]));
  return calls;
}

struct PutBackCase {
  const char* name;
  bool journal_left;                // an agent was killed during its lock first
  std::optional<std::string> diag;  // SPARVEL_DIAG of the start that puts back
  std::vector<std::string> writes;  // the writes it makes, in order of first appearance
};

void PrintTo(const PutBackCase& c, std::ostream* out) {
  *out << c.name;
}

class PutBackStart : public testing::TestWithParam<PutBackCase> {};

TEST_P(PutBackStart, PutsBackWhatTheJournalHoldsAndChangesNothingElse) {
  const PutBackCase& c = GetParam();
  SimDesk desk;
  const json before = guarded(desk.show());
  if (c.journal_left) {
    Agent killed(desk);
    killed.expect_ready();
    killed.kill_now();
    ASSERT_TRUE(fs::exists(journal_file(desk)));
  }
  const std::size_t earlier_calls = desk.lines_of({"calls"}).size();

  // Its input stays open: it must not wait for it.
  Agent put_back(desk, c.diag, {kPutBack});
  EXPECT_EQ(put_back.read_to_end(), std::vector<std::string>{kBye});
  EXPECT_EQ(put_back.wait_exit(), 0);
  EXPECT_EQ(put_back.error_output(), "");

  json after = guarded(desk.show());
  // The cursor is free again; a killed agent's display count goes with its thread on Windows,
  // and the stand-in keeps it.
  EXPECT_EQ(after["cursor"]["clip"], nullptr);
  after["cursor"] = before["cursor"];
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(journal_file(desk)));

  std::vector<std::string> writes;
  for (const json& call : calls_after(desk, earlier_calls)) {
    const std::string name = call["call"];
    EXPECT_TRUE(kPutBackCalls.contains(name)) << call;
    const bool write = name.rfind("power_write", 0) == 0 || name.rfind("set_", 0) == 0 ||
                       name == "power_set_active_scheme" || name == "clip_cursor_none";
    if (write && std::find(writes.begin(), writes.end(), name) == writes.end()) {
      writes.push_back(name);
    }
  }
  EXPECT_EQ(writes, c.writes);
}

const std::vector<std::string> kJournalledWrites = {"power_write_ac",          "power_write_dc",
                                                    "power_set_active_scheme", "set_beep",
                                                    "set_system_sounds_mute",  "clip_cursor_none"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PutBackStart,
    testing::Values(PutBackCase{"AfterAKilledLock", true, std::nullopt, kJournalledWrites},
                    PutBackCase{"WithNoJournal", false, std::nullopt, {}},
                    PutBackCase{"InADiagnosticEnvironment", true, "1", kJournalledWrites}),
    [](const testing::TestParamInfo<PutBackCase>& info) { return std::string(info.param.name); });

// Runs a start that only puts back and checks that it ended cleanly.
void put_back_once(const SimDesk& desk) {
  Agent put_back(desk, std::nullopt, {kPutBack});
  EXPECT_EQ(put_back.read_to_end(), std::vector<std::string>{kBye});
  EXPECT_EQ(put_back.wait_exit(), 0);
  EXPECT_EQ(put_back.error_output(), "");
}

// A killed lock whose audio endpoint went away: the put-back puts back all but the mute, keeps the
// mute journalled alone, and a later put-back, once the endpoint is back, puts it back too.
TEST(PutBackStart, KeepsWhatCannotGoBackYetAndPutsItBackOnceItCan) {
  SimDesk desk;
  const json before = guarded(desk.show());
  {
    Agent killed(desk);
    killed.expect_ready();
    desk.tool({"set", "endpoint", "speakers", "gone"});
    killed.kill_now();
  }
  put_back_once(desk);
  std::ifstream kept(journal_file(desk));
  EXPECT_EQ(
      json::parse(kept, nullptr, false),
      (json{{"kept", {{"mute", json::array({{{"endpoint", "speakers"}, {"muted", false}}})}}}}));
  json after = guarded(desk.show());
  EXPECT_EQ(after["power"], before["power"]);
  EXPECT_EQ(after["beep"], before["beep"]);
  EXPECT_TRUE(system_sounds_muted(after, "speakers"));

  desk.tool({"set", "endpoint", "speakers", "back"});
  put_back_once(desk);
  after = guarded(desk.show());
  after["cursor"] = before["cursor"];
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(journal_file(desk)));
}

bool has_call(const SimDesk& desk, const std::string& name, const json& result) {
  for (const json& call : calls_after(desk, 0)) {
    if (call["call"] == name && call.value("result", json()) == result) return true;
  }
  return false;
}

TEST(PutBackStart, WaitsForTheHoldOfALiveLockAndThenFindsNothingToPutBack) {
  SimDesk desk;
  const json before = guarded(desk.show());
  Agent lock(desk);
  lock.expect_ready();
  Agent put_back(desk, std::nullopt, {kPutBack});
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!has_call(desk, "try_take_settings_journal_hold", "held_elsewhere")) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the put-back never tried for the hold";
    std::this_thread::sleep_for(20ms);
  }
  lock.write(kStop);
  EXPECT_EQ(lock.read_to_end().back(), kBye);
  EXPECT_EQ(lock.wait_exit(), 0);
  EXPECT_EQ(put_back.read_to_end(), std::vector<std::string>{kBye});
  EXPECT_EQ(put_back.wait_exit(), 0);
  // Neither found a journal: the put-back read only once the lock had removed its own.
  EXPECT_FALSE(has_call(desk, "read_settings_journal", "read"));
  EXPECT_EQ(guarded(desk.show()), before);
}

}  // namespace
