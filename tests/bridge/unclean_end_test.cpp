// The one rule for an agent that ends other than by its own clean stop: whatever ended it, once it
// is gone its settings are put back at once by a start that only puts back, with no lock asked,
// and standard error says how it ended. Its own clean stop ("bye", then exit code 0) puts nothing
// back and says nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_agent_dir.h"
#include "support/lock_outcome.h"
#include "support/page_fixture.h"
#include "support/stderr_capture.h"

namespace {

using bridge_test::agent_recorded;
using bridge_test::eventually;
using bridge_test::FakeAgentDir;
using bridge_test::page;
using bridge_test::read_text;
namespace fs = std::filesystem;

void end_recorded_agent_by_force() {
  auto agent = bridge::AGENT->lock();
  ASSERT_TRUE(agent->has_value());
  bridge::end_by_force((*agent)->process);
}

#ifdef _WIN32
constexpr const char* kKilled = "sparvel: the agent exited with code 1 without its \"bye\"";
constexpr const char* kCrashed =
    "sparvel: the agent exited with code 0xC0000005 (an access violation) without its \"bye\"";
#else
constexpr const char* kKilled =
    "sparvel: the agent ended by signal 9 (SIGKILL) without its \"bye\"";
constexpr const char* kCrashed =
    "sparvel: the agent ended by signal 11 (SIGSEGV) without its \"bye\"";
#endif

// A sanitizer build of the stand-in would catch its own crash and exit with the sanitizer's code;
// the crash is to end it as the system ends a crashed program.
void let_crashes_reach_the_system() {
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* options = std::getenv(name);
    std::string own = options ? options : "";
    if (!own.empty()) own += ":";
    bridge_test::set_env(name, (own + "handle_segv=0").c_str());
  }
}

struct EndCase {
  const char* name;
  std::vector<const char*> files;  // put into the agent's folder before the lock
  std::function<void()> then;      // what ends the lock once it holds
  const char* reported;            // on standard error; nothing at all when null
  std::size_t auto_unlocks;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class AgentEnd : public bridge_test::PageTest, public testing::WithParamInterface<EndCase> {};

TEST_P(AgentEnd, PutsBackEverythingOnceUnlessItWasTheAgentsOwnCleanStop) {
  const EndCase& c = GetParam();
  FakeAgentDir agent;
  for (const std::string file : c.files) agent.put(file);
  if (agent.has("crash")) let_crashes_reach_the_system();
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    ASSERT_TRUE(bridge_test::lock_with([&] { return agent.agent_path(); }).ready);
    c.then();
    ASSERT_TRUE(eventually([] { return !agent_recorded(); })) << "the agent is still recorded";
    bridge_test::worker_drained();
  }
  const bool unclean = c.reported != nullptr;
  EXPECT_EQ(agent.put_backs(), unclean ? 1u : 0u);
  // No lock was asked for it: the only lock's start is the first.
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), c.auto_unlocks);
  const std::string written = read_text(log);
  if (unclean) {
    EXPECT_NE(written.find(std::string(c.reported) + "; its settings are put back"),
              std::string::npos)
        << written;
  } else {
    EXPECT_EQ(written.find("sparvel:"), std::string::npos) << written;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentEnd,
    testing::Values(EndCase{"OwnCleanStop", {}, [] { bridge::stop_agent(); }, nullptr, 0},
                    EndCase{"KilledDuringTheLock", {}, end_recorded_agent_by_force, kKilled, 1},
                    EndCase{"CrashedDuringTheLock", {"crash"}, [] {}, kCrashed, 1},
                    EndCase{"EndedByItselfWithoutBye",
                            {"exit-now"},
                            [] {},
                            "sparvel: the agent exited with code 0 without its \"bye\"",
                            1},
                    EndCase{"StoppedButEndedWithoutBye",
                            {"no-bye"},
                            [] { bridge::stop_agent(); },
                            "sparvel: the agent exited with code 0 without its \"bye\"",
                            0}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The put-back's own failures are told on standard error too.
struct PutBackFailureCase {
  const char* name;
  std::vector<const char*> files;
  const char* reported;
};

void PrintTo(const PutBackFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class PutBackFailure : public bridge_test::PageTest,
                       public testing::WithParamInterface<PutBackFailureCase> {};

TEST_P(PutBackFailure, IsReported) {
  const PutBackFailureCase& c = GetParam();
  FakeAgentDir agent;
  for (const std::string file : c.files) {
    if (file == "uninstall") {
      agent.uninstall();
    } else {
      agent.put(file, file == "put-back-exit" ? "101" : "");
    }
  }
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    bridge::put_back_settings([&] { return agent.agent_path(); }, std::chrono::milliseconds(1000));
  }
  const std::string written = read_text(log);
  EXPECT_NE(written.find(c.reported), std::string::npos) << written;
  EXPECT_FALSE(agent_recorded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutBackFailure,
    testing::Values(
        PutBackFailureCase{
            "NoAgent", {"uninstall"}, "sparvel: the settings could not be put back: "},
        PutBackFailureCase{"AFatalError",
                           {"put-back-exit"},
                           "sparvel: the settings could not be put back: the agent started to put "
                           "them back exited with code 101"},
        PutBackFailureCase{"Hangs",
                           {"hang-put-back"},
                           "sparvel: the agent started to put the settings back did not end within "
                           "1000 ms; it was ended by force"}),
    [](const testing::TestParamInfo<PutBackFailureCase>& info) {
      return std::string(info.param.name);
    });

// The start that only puts back runs on the command worker, so a lock asked meanwhile (the page's
// Enter while sparvel starts) waits for it in order: its agent starts only once the put-back has
// ended, here by force.
using PutBackInOrder = bridge_test::PageTest;

TEST_F(PutBackInOrder, ALockAskedMeanwhileWaitsForIt) {
  FakeAgentDir agent;
  agent.put("hang-put-back");
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    std::thread starting([&] {
      bridge::put_back_settings([&] { return agent.agent_path(); }, std::chrono::seconds(1));
    });
    ASSERT_TRUE(eventually([&] { return agent.put_backs() == 1; }));
    EXPECT_TRUE(bridge_test::lock_with([&] { return agent.agent_path(); }).ready);
    starting.join();
  }
  const std::string written = read_text(log);
  const std::size_t forced = written.find("did not end within 1000 ms; it was ended by force");
  const std::size_t started = written.find("bridge fake agent: started");
  ASSERT_NE(forced, std::string::npos) << written;
  ASSERT_NE(started, std::string::npos) << written;
  EXPECT_LT(forced, started) << written;
}

}  // namespace
