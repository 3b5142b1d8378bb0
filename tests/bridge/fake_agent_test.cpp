// The bridge against a stand-in agent: real processes and pipes, what the agent is sent, when the
// stop returns, and what the page hears of the agent's report lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_agent_dir.h"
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
namespace fs = std::filesystem;

class FakeAgent : public bridge_test::PageTest {
 protected:
  void start(const FakeAgentDir& agent) {
    bridge::start_agent_with([&] { return agent.agent_path(); });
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
  start(agent);
  auto first = bridge_test::recorded_process();
  start(agent);
  EXPECT_EQ(bridge_test::recorded_process(), first);
  bridge::stop_agent();
  bridge::stop_agent();
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
}

TEST_F(FakeAgent, AgentThatExitedByItselfKeepsItsRecordUntilAnUnlock) {
  FakeAgentDir agent;
  agent.put("exit-now");
  start(agent);
  auto stale = bridge_test::recorded_process();
  ASSERT_TRUE(eventually([&] { return agent.has("exited"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // lets the process end

  start(agent);
  EXPECT_EQ(bridge_test::recorded_process(), stale);
  // The stop line meets a pipe without reader: that must fail quietly, not end this process.
  bridge::stop_agent();
  EXPECT_FALSE(agent_recorded());

  start(agent);
  EXPECT_TRUE(agent_recorded());
  EXPECT_TRUE(eventually([&] { return agent.starts().size() == 2; }));
  bridge::stop_agent();
  EXPECT_EQ(agent.starts().size(), 2u);
}

TEST_F(FakeAgent, MissingAgentIsSilentAndTheNextLockStartsItOnceItIsBack) {
  FakeAgentDir agent;
  agent.uninstall();
  start(agent);
  EXPECT_FALSE(agent_recorded());
  bridge::stop_agent();

  agent.install();
  start(agent);
  EXPECT_TRUE(agent_recorded());
  bridge::stop_agent();
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
}

TEST_F(FakeAgent, AgentGetsOurEnvironmentAndCurrentDirectory) {
  FakeAgentDir agent;
  fs::path work = agent.root() / "work dir";
  fs::create_directories(work);
  fs::path before = fs::current_path();
  bridge_test::set_env("SPARVEL_DIAG", "1");
  fs::current_path(work);
  start(agent);
  fs::current_path(before);
  bridge_test::unset_env("SPARVEL_DIAG");
  bridge::stop_agent();

  std::string env = agent.read("env");
  ASSERT_EQ(env.rfind("diag=1\ncwd=", 0), 0u) << env;
  std::string cwd = env.substr(11, env.size() - 12);
  EXPECT_TRUE(fs::equivalent(fs::path(std::u8string(cwd.begin(), cwd.end())), work)) << cwd;
}

TEST_F(FakeAgent, AgentWritesToOurStandardError) {
  FakeAgentDir agent;
  fs::path log = agent.root() / "stderr.txt";
  {
    bridge_test::StderrCapture capture(log);
    start(agent);
    ASSERT_TRUE(eventually([&] { return agent.starts().size() == 1; }));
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
  ASSERT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 1; }));
  EXPECT_EQ(keys_after_drain(), expected);
  // The session lock stopped the agent on a thread of its own.
  EXPECT_TRUE(eventually([&] { return agent.has("exited"); }));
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
  EXPECT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 2; }));
  EXPECT_TRUE(eventually([&] { return agent.has("exited"); }));
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
  EXPECT_EQ(agent.starts().size(), 1u);
  EXPECT_FALSE(agent_recorded());
}

TEST_F(FakeAgent, InvalidUtf8EndsTheReadingAndClosesThePipe) {
  FakeAgentDir agent;
  agent.put("stdout.bin", key_line(1, true) + "\xff\xfe{}\n" + "{\"event\":\"session-lock\"}\n" +
                              key_line(2, true));
  agent.put("probe-close");
  start(agent);
  ASSERT_TRUE(eventually([&] { return agent.has("stdout-closed"); }));
  EXPECT_EQ(keys_after_drain(), (std::vector<KeyPair>{{1, true}}));
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), 0u);
  // Unread, the agent still obeys the next unlock.
  EXPECT_TRUE(agent_recorded());
  bridge::stop_agent();
  EXPECT_EQ(agent.read("stdin.bin"), kStopLineBytes);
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
  ASSERT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 1; }));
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
  ASSERT_TRUE(eventually([] { return page().keys().size() == 1; }));
  bridge::stop_agent();  // the stand-in writes its burst once its input has ended
  ASSERT_TRUE(eventually([] { return page().count(bridge::kAutoUnlockEvent) == 1; }));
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
  ASSERT_TRUE(eventually([&] { return agent.has("stdin.bin"); }));
  start(agent);
  ASSERT_TRUE(eventually([&] { return agent.starts().size() == 2; }));
  stopper.join();
  EXPECT_EQ(agent.starts(),
            (std::vector<std::string>{"start exited-before=0", "start exited-before=1"}));
}

}  // namespace
