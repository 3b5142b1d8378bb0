// APP_HANDLE and HOOK_KEY_TX before and after the setup step fills them. Every case needs cells
// that nothing has filled yet, so each runs in a test process of its own.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/report_reader.h"
#include "support/fake_agent_dir.h"
#include "support/page_fixture.h"

namespace {

using bridge::KeyPair;
using bridge_test::eventually;
using bridge_test::page;

TEST(ForwardingCells, AutoUnlockBeforeForwardingStartsSendsNothing) {
  bridge::emit_auto_unlock();
  bridge::start_hook_key_forwarding(page().handle());
  bridge::emit_auto_unlock();
  std::vector<bridge_test::Emitted> events = page().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "auto-unlock");
  EXPECT_EQ(events[0].payload, "null");
}

TEST(ForwardingCells, KeyOfferedBeforeForwardingStartsIsDropped) {
  bridge::offer_key({5, true});
  bridge::start_hook_key_forwarding(page().handle());
  bridge::offer_key({6, false});
  EXPECT_EQ(bridge_test::keys_after_drain(), (std::vector<KeyPair>{{6, false}}));
}

TEST(ForwardingCells, SecondStartKeepsTheFirstPage) {
  static bridge::Immortal<bridge_test::RecordingSink> second;
  bridge::start_hook_key_forwarding(page().handle());
  bridge::start_hook_key_forwarding(second->handle());
  bridge::offer_key({65, true});
  bridge::emit_auto_unlock();
  EXPECT_EQ(bridge_test::keys_after_drain(), (std::vector<KeyPair>{{65, true}}));
  EXPECT_EQ(page().count(bridge::kAutoUnlockEvent), 1u);
  EXPECT_TRUE(second->events().empty());
}

TEST(ForwardingCells, SessionLockBeforeForwardingStartsStillStopsTheAgent) {
  bridge_test::FakeAgentDir agent;
  agent.put("stdout.bin", "{\"event\":\"session-lock\"}\n");
  bridge::start_agent_with([&] { return agent.agent_path(); });
  EXPECT_TRUE(eventually([&] { return agent.has("exited"); }));
  EXPECT_EQ(agent.read("stdin.bin"), bridge_test::kStopLineBytes);
  EXPECT_FALSE(bridge_test::agent_recorded());
}

}  // namespace
