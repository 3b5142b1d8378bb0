// The bridge against a stand-in agent: real processes and pipes, what the agent is sent, when the
// stop returns, and what the page hears of the agent's report lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_agent_dir.h"
#include "support/lock_outcome.h"
#include "support/page_fixture.h"
#include "support/report_cases.h"
#include "support/stderr_capture.h"

namespace {

using bridge::KeyPair;
using bridge_test::agent_recorded;
using bridge_test::eventually;
using bridge_test::FakeAgentDir;
using bridge_test::keys_after_drain;
using bridge_test::kStopLineBytes;
using bridge_test::page;
using bridge_test::read_text;
namespace fs = std::filesystem;

class FakeAgent : public bridge_test::PageTest {
 protected:
  void start(const FakeAgentDir& agent) {
    bridge::start_agent_with([&] { return agent.agent_path(); });
  }
  // A lock as the page sends it: answered once the agent is ready, or with why not.
  bridge::StartOutcome lock(const FakeAgentDir& agent, bridge::AgentLimits limits = {}) {
    return bridge_test::lock_with([&] { return agent.agent_path(); }, limits);
  }
};

std::string key_line(std::uint32_t vk, bool down) {
  return R"({"down":)" + std::string(down ? "true" : "false") + R"(,"event":"key","vk":)" +
         std::to_string(vk) + "}\n";
}

TEST_F(FakeAgent, StopSendsExactlyTheStopLineThenEndOfInputAndWaitsForTheExit) {
  FakeAgentDir agent;
  start(agent);
  ASSERT_TRUE(agent_recorded());
  bridge::stop_agent();
  // The stand-in reads to its end of input, then takes 0.3 s before it exits.
  EXPECT_TRUE(agent.has("exited"));
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_FALSE(agent_recorded());
}

TEST_F(FakeAgent, SecondLockStartsNoSecondAgentAndSecondUnlockDoesNothing) {
  FakeAgentDir agent;
  EXPECT_TRUE(lock(agent).ready);
  auto first = bridge_test::recorded_process();
  EXPECT_TRUE(lock(agent).ready);
  EXPECT_EQ(bridge_test::recorded_process(), first);
  bridge::stop_agent();
  bridge::stop_agent();
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
}

// How a lock fails: the lock is told why, nothing reaches the page as an event, the reason goes
// to standard error and no agent is left; the next lock with a sound agent works.
struct FailedLockCase {
  const char* name;
  std::vector<const char*> files;  // put into the agent's folder; "uninstall" removes the agent
  const char* cause;
  std::size_t starts;
  // Short only where running out of it is the case: elsewhere a slow start must not end the
  // wait before what the case is about has happened.
  std::chrono::milliseconds ready_limit = bridge::kReadyLimit;
  bool ended_by_force = false;
};

void PrintTo(const FailedLockCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedLock : public FakeAgent, public testing::WithParamInterface<FailedLockCase> {};

TEST_P(FailedLock, IsRejectedWithItsCauseAndLeavesNoAgent) {
  const FailedLockCase& c = GetParam();
  FakeAgentDir agent;
  for (const std::string file : c.files) {
    if (file == "uninstall") {
      agent.uninstall();
    } else {
      agent.put(file);
    }
  }
  const fs::path log = agent.root() / "stderr.txt";
  const std::string reason = std::string("sparvel: lock failed: ") + c.cause;
  bridge::StartOutcome outcome;
  {
    bridge_test::StderrCapture capture(log);
    outcome = lock(agent, {c.ready_limit});
    // An agent that was started has been ended by the bridge, and its settings put back, as it
    // did not end by its own clean stop.
    if (c.starts > 0) {
      EXPECT_TRUE(eventually([&] { return agent.put_backs() == 1; }))
          << "no put-back after the failed start";
      EXPECT_EQ(agent.has("exited"), !c.ended_by_force);
    }
    // The reason is written by the thread that answered the lock, just after its answer.
    EXPECT_TRUE(eventually([&] { return read_text(log).find(reason) != std::string::npos; }))
        << read_text(log);
  }
  EXPECT_FALSE(outcome.ready);
  EXPECT_EQ(outcome.cause, c.cause);
  EXPECT_TRUE(eventually([] { return !agent_recorded(); })) << "an agent is still recorded";
  EXPECT_EQ(agent.starts().size(), c.starts);
  bridge_test::worker_drained();
  EXPECT_EQ(agent.put_backs(), c.starts);
  EXPECT_TRUE(page().events().empty());

  if (!fs::exists(agent.program())) agent.install();
  for (const char* file : {"no-ready", "exit-now", "exited"}) fs::remove(agent.dir() / file);
  EXPECT_TRUE(lock(agent).ready);
  EXPECT_EQ(agent.starts().size(), c.starts + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLock,
    testing::Values(
        FailedLockCase{"AgentMissing", {"uninstall"}, "the agent could not be started", 0},
        FailedLockCase{
            "ExitsBeforeReady", {"no-ready", "exit-now"}, "the agent ended before it was ready", 1},
        // Long enough for the stand-in to have started (and counted its start) on a slow machine.
        FailedLockCase{"NeverSaysReady",
                       {"no-ready"},
                       "the agent was not ready in time",
                       1,
                       std::chrono::milliseconds(3000),
                       true}),
    [](const testing::TestParamInfo<FailedLockCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(FakeAgent, MissingAgentNamesItsPathOnStandardError) {
  FakeAgentDir agent;
  agent.uninstall();
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    EXPECT_FALSE(lock(agent).ready);
  }
  const std::u8string path = agent.program().u8string();
  const std::string written = read_text(log);
  EXPECT_NE(written.find(std::string(path.begin(), path.end()) + ": "), std::string::npos)
      << written;
}

// How a lock ends, and the "auto-unlock" the page gets for it: one for an agent that ends by
// itself or for a session lock, none for an unlock. The next lock starts a fresh agent.
struct LockEndCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> files;
  bool unlock;
  std::size_t auto_unlocks;
  std::size_t put_backs;  // an agent that ended without its "bye" has its settings put back
};

void PrintTo(const LockEndCase& c, std::ostream* out) {
  *out << c.name;
}

class LockEnd : public FakeAgent, public testing::WithParamInterface<LockEndCase> {};

TEST_P(LockEnd, SendsOneAutoUnlockOnlyForAnEndNobodyAskedFor) {
  const LockEndCase& c = GetParam();
  FakeAgentDir agent;
  for (const auto& [name, bytes] : c.files) agent.put(name, bytes);
  ASSERT_TRUE(lock(agent).ready);
  if (c.unlock) bridge::stop_agent();
  EXPECT_TRUE(eventually([&] { return agent.has("exited") && !agent_recorded(); }))
      << "exited: " << agent.has("exited") << ", still recorded: " << agent_recorded();
  EXPECT_TRUE(eventually([&] { return page().count(bridge::kAutoUnlockEvent) >= c.auto_unlocks; }))
      << page().count(bridge::kAutoUnlockEvent) << " auto-unlocks, expected " << c.auto_unlocks;

  bridge_test::worker_drained();
  EXPECT_EQ(agent.put_backs(), c.put_backs);

  for (const auto& [name, bytes] : c.files) fs::remove(agent.dir() / name);
  fs::remove(agent.dir() / "exited");
  EXPECT_TRUE(lock(agent).ready);
  EXPECT_TRUE(agent_recorded());
  EXPECT_EQ(agent.starts(),
            (std::vector<std::string>{"start exited-before=0", "start exited-before=0"}));
  bridge::stop_agent();
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), c.auto_unlocks);
  for (const bridge_test::Emitted& e : page().events()) EXPECT_EQ(e.payload, "null") << e.event;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockEnd,
    testing::Values(LockEndCase{"AgentEndsByItself", {{"exit-now", ""}}, false, 1, 1},
                    LockEndCase{
                        "SessionLockThenTheAgentEnds",
                        {{"stdout.bin", "{\"event\":\"session-lock\"}\n"}, {"exit-now", ""}},
                        false,
                        1,
                        1},
                    LockEndCase{"Unlock", {}, true, 0, 0}),
    [](const testing::TestParamInfo<LockEndCase>& info) { return std::string(info.param.name); });

TEST_F(FakeAgent, AgentGetsOurEnvironmentAndCurrentDirectory) {
  FakeAgentDir agent;
  fs::path work = agent.root() / "work dir";
  fs::create_directories(work);
  fs::path before = fs::current_path();
  bridge_test::set_env("SPARVEL_DIAG", "1");
  // The put-back switch is the bridge's alone: a lock's agent never inherits one.
  bridge_test::set_env("SPARVEL_PUT_BACK", "1");
  fs::current_path(work);
  start(agent);
  fs::current_path(before);
  bridge_test::unset_env("SPARVEL_DIAG");
  bridge_test::unset_env("SPARVEL_PUT_BACK");
  bridge::stop_agent();

  std::string env = agent.read("env");
  const std::string head = "diag=1\nput_back=(unset)\ncwd=";
  ASSERT_EQ(env.rfind(head, 0), 0u) << env;
  std::string cwd = env.substr(head.size(), env.size() - head.size() - 1);
  EXPECT_TRUE(fs::equivalent(fs::path(std::u8string(cwd.begin(), cwd.end())), work)) << cwd;
}

TEST_F(FakeAgent, AgentWritesToOurStandardError) {
  FakeAgentDir agent;
  fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    start(agent);
    ASSERT_TRUE(eventually([&] { return agent.starts().size() == 1; }))
        << testing::PrintToString(agent.starts());
  }
  bridge::stop_agent();
  std::ifstream in(log, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("bridge fake agent: started"), std::string::npos) << written;
}

TEST_F(FakeAgent, StartsFromAFolderWithBlanksAndLettersOutsideAscii) {
  FakeAgentDir agent(fs::path(u8"Sp\u00e4rvel \u00fc \u6e05"));
  start(agent);
  EXPECT_TRUE(agent_recorded());
  bridge::stop_agent();
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
}

TEST_F(FakeAgent, ReportLinesReachThePageAsTheyAsk) {
  std::string output;
  std::vector<KeyPair> expected;
  for (const bridge_test::ReportCase& c : bridge_test::report_cases()) {
    if (std::holds_alternative<bridge::SessionLock>(c.expected)) continue;
    output += c.line + "\n";
    if (auto key = std::get_if<KeyPair>(&c.expected)) expected.push_back(*key);
  }
  output += "{\"event\":\"key\",\"vk\":70,\"down\":true}\r\n";
  output += "{\"event\":\"key\",\"vk\":71,\"down\":true}\r\r\n";
  output += "\n\r\n \n";
  output += "{\"event\":\"session-lock\"}";  // the last line, without "\n"
  expected.push_back({70, true});
  expected.push_back({71, true});

  FakeAgentDir agent;
  agent.put("stdout.bin", output);
  agent.put("close-stdout");
  start(agent);
  ASSERT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 1; }))
      << page().count(bridge::kAutoUnlockEvent) << " auto-unlocks";
  EXPECT_EQ(keys_after_drain(), expected);
  // The session lock stopped the agent on a thread of its own.
  EXPECT_TRUE(eventually([&] { return agent.has("exited"); })) << "the agent did not exit";
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_FALSE(agent_recorded());
  for (const bridge_test::Emitted& e : page().events()) {
    if (e.event == bridge::kAutoUnlockEvent) {
      EXPECT_EQ(e.payload, "null");
    }
  }
}

TEST_F(FakeAgent, TwoSessionLocksGiveTwoAutoUnlocksAndOneStop) {
  FakeAgentDir agent;
  agent.put("stdout.bin", "{\"event\":\"session-lock\"}\n{\"event\":\"session-lock\"}\n");
  start(agent);
  EXPECT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 2; }))
      << page().count(bridge::kAutoUnlockEvent) << " auto-unlocks";
  EXPECT_TRUE(eventually([&] { return agent.has("exited"); })) << "the agent did not exit";
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_FALSE(agent_recorded());
}

// Output the reader can no longer read, once the agent is ready: the reading ends, the pipe is
// closed, the page leaves its lock and the agent is stopped; with no "bye" read, its settings are
// put back.
TEST_F(FakeAgent, UnreadableOutputEndsTheLockAndStopsTheAgent) {
  FakeAgentDir agent;
  agent.put("stdout.bin", key_line(1, true) + "\xff\xfe{}\n" + "{\"event\":\"session-lock\"}\n" +
                              key_line(2, true));
  agent.put("probe-close");
  const fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    ASSERT_TRUE(lock(agent).ready);
    ASSERT_TRUE(eventually([&] { return agent.has("stdout-closed"); }))
        << "the reader never closed the pipe";
    EXPECT_TRUE(eventually([&] { return agent.has("exited") && !agent_recorded(); }))
        << "the bridge did not stop the agent it could not read";
    bridge_test::worker_drained();
  }
  EXPECT_EQ(keys_after_drain(), (std::vector<KeyPair>{{1, true}}));
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), 1u);
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_EQ(agent.put_backs(), 1u);
  const std::string written = read_text(log);
  EXPECT_NE(written.find("sparvel: the agent's output could not be read (it is not UTF-8); the "
                         "agent is stopped"),
            std::string::npos)
      << written;
}

// A key line padded with a string member to exactly size bytes.
std::string padded_key_line(std::uint32_t vk, std::size_t size) {
  std::string head = R"({"event":"key","vk":)" + std::to_string(vk) + R"(,"pad":")";
  std::string tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'a') + tail + "\n";
}

TEST_F(FakeAgent, LineOverTheBoundIsSkippedAndReadingGoesOn) {
  FakeAgentDir agent;
  agent.put("stdout.bin", key_line(1, true) + padded_key_line(7, 64 * 1024 + 1) +
                              padded_key_line(8, 64 * 1024) + key_line(2, false) +
                              "{\"event\":\"session-lock\"}\n");
  start(agent);
  ASSERT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 1; }))
      << page().count(bridge::kAutoUnlockEvent) << " auto-unlocks";
  EXPECT_EQ(keys_after_drain(), (std::vector<KeyPair>{{1, true}, {8, false}, {2, false}}));
}

TEST_F(FakeAgent, KeyQueueHoldsSixtyFourPairsWhileTheForwarderIsHeld) {
  std::string burst;
  for (std::uint32_t vk = 1; vk <= 65; ++vk) burst += key_line(vk, true);
  burst += "{\"event\":\"session-lock\"}\n";
  FakeAgentDir agent;
  agent.put("stdout.bin", key_line(1000, false));
  agent.put("after-stop.bin", burst);

  page().hold();
  start(agent);
  // The forwarder has taken the first pair and is held inside its emission.
  ASSERT_TRUE(eventually([] { return page().keys().size() == 1; }))
      << testing::PrintToString(page().keys());
  bridge::stop_agent();  // the stand-in writes its burst once its input has ended
  ASSERT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 1; }))
      << page().count(bridge::kAutoUnlockEvent) << " auto-unlocks";
  page().release();

  std::vector<KeyPair> expected{{1000, false}};
  for (std::uint32_t vk = 1; vk <= 64; ++vk) expected.push_back({vk, true});
  EXPECT_EQ(keys_after_drain(), expected);
}

TEST_F(FakeAgent, LockDuringAnotherThreadsStopWaitsUntilThatAgentHasExited) {
  FakeAgentDir agent;
  agent.put("linger");  // 1.5 s from the end of its input to its exit
  start(agent);
  std::thread stopper([] { bridge::stop_agent(); });
  // The stand-in has read its end of input: the stopper has taken the record and now waits.
  ASSERT_TRUE(eventually([&] { return agent.has("stdin.bin"); }))
      << "the stand-in never saw the end of its input";
  start(agent);
  ASSERT_TRUE(eventually([&] { return agent.starts().size() == 2; }))
      << testing::PrintToString(agent.starts());
  stopper.join();
  EXPECT_EQ(agent.starts(),
            (std::vector<std::string>{"start exited-before=0", "start exited-before=1"}));
  // The first agent's output ended once it was no longer recorded: nothing for the page.
  bridge::stop_agent();
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), 0u);
}

}  // namespace
