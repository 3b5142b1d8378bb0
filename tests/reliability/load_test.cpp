// Load: a flood of key events through the stand-in desktop during a diagnostic lock, and many
// lock and unlock cycles through the bridge. Memory stays flat, pairs beyond the queues are
// dropped rather than piled up, and no process, thread or descriptor is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/agent_control.h"
#include "common/line_reader.h"
#include "rel_support.h"
#include "simdesk/protocol.h"

namespace {

using bridge::KeyPair;
using namespace std::chrono_literals;

constexpr std::size_t kFloodEvents = 100000;
constexpr std::size_t kWarmUpEvents = 1000;
// Sanitizer builds run fewer cycles: what they look for shows in a hundred, and the plain build
// runs all five hundred.
constexpr std::size_t kCycles = REL_LOCK_CYCLES;
// Generous: the flood must not grow either process by anything like its size. The build sets it
// higher under AddressSanitizer, whose quarantine holds freed memory back.
constexpr std::size_t kRssSlackKib = REL_RSS_SLACK_KIB;

pid_t recorded_agent() {
  auto agent = bridge::AGENT->lock();
  return agent->has_value() ? static_cast<pid_t>((*agent)->process.get()) : -1;
}

// In diagnostic mode a key reaches the application, or, for the sixteen grabbed keys' presses,
// the agent's hot key; either way the delivered log has one line for it. Event i of the sequence
// is a press or a release of a code from 1 to 254.
void send_keys(const rel::Desk& desk, std::size_t first, std::size_t count, std::size_t& reached) {
  for (std::size_t i = first; i < first + count; ++i) {
    auto reply = desk.key(static_cast<std::uint32_t>(1 + (i / 2) % 254), i % 2 == 0);
    if (!reply) continue;
    reached +=
        reply->outcome == simdesk::Outcome::passed || reply->outcome == simdesk::Outcome::hotkey
            ? 1
            : 0;
  }
}

// Outside the flood's codes, so that the page's pairs tell it apart.
constexpr KeyPair kMarker{255, true};

std::size_t pairs_other_than_the_marker(const std::vector<KeyPair>& keys) {
  return static_cast<std::size_t>(
      std::count_if(keys.begin(), keys.end(), [](const KeyPair& k) { return !(k == kMarker); }));
}

TEST(Load, FloodOfKeysInDiagnosticModeKeepsMemoryFlatAndDropsBeyondTheQueues) {
  rel::Desk desk;
  rel::PageSink& page = rel::page();
  rel::set_env("SPARVEL_DIAG", "1");
  bridge::start_agent();
  ASSERT_TRUE(desk.wait_hooks());
  const pid_t agent = recorded_agent();
  ASSERT_GT(agent, 0);

  // The warm-up goes in batches that the bridge's 64-pair queue holds whole, each waited for at
  // the page, so that none of its pairs is dropped however slowly the machine runs the agent's
  // reporter, the reader or the forwarder.
  constexpr std::size_t kWarmUpBatch = 50;
  static_assert(kWarmUpEvents % kWarmUpBatch == 0 && kWarmUpBatch < bridge::kKeyQueueCapacity);
  std::size_t reached = 0;
  for (std::size_t sent = 0; sent < kWarmUpEvents; sent += kWarmUpBatch) {
    send_keys(desk, sent, kWarmUpBatch, reached);
    ASSERT_TRUE(rel::eventually([&] { return page.keys().size() == sent + kWarmUpBatch; }))
        << "the page got " << page.keys().size() << " pairs of the first " << sent + kWarmUpBatch
        << " warm-up events";
  }
  const std::size_t agent_before = rel::rss_kib(agent);
  const std::size_t self_before = rel::rss_kib(::getpid());

  // The page takes nothing during the flood: everything beyond the queues must be dropped.
  page.hold();
  const auto start = std::chrono::steady_clock::now();
  send_keys(desk, 0, kFloodEvents, reached);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t agent_after = rel::rss_kib(agent);
  const std::size_t self_after = rel::rss_kib(::getpid());
  EXPECT_TRUE(desk.hooks_listening()) << "the agent stopped answering";
  page.release();

  EXPECT_EQ(reached, kWarmUpEvents + kFloodEvents);
  EXPECT_EQ(desk.delivered().size(), kWarmUpEvents + kFloodEvents);
  EXPECT_LT(agent_after, agent_before + kRssSlackKib);
  EXPECT_LT(self_after, self_before + kRssSlackKib);

  // The whole chain still answers: a key sent now reaches the page, behind every pair of the
  // flood still on its way, so once it is there the page's count is final. Queues still full
  // with the flood may drop it, so it goes again until one arrives.
  ASSERT_TRUE(rel::eventually([&] {
    auto reply = desk.key(kMarker.vk, kMarker.down);
    EXPECT_TRUE(reply && reply->outcome == simdesk::Outcome::passed)
        << (reply ? simdesk::reply_text(*reply) : "no answer");
    return rel::eventually(
        [&] {
          auto keys = page.keys();
          return !keys.empty() && keys.back() == kMarker;
        },
        1s);
  })) << "no key reached the page after the flood";

  // One pair inside the held emission, 64 in the bridge's queue; beyond those, at most what was
  // still on its way when the page let go: the agent's 256-pair queue, the pair its reporter
  // holds, a 64 KiB pipe of key lines of at least 34 bytes, and the reader's buffer and the pair
  // it holds.
  const std::size_t in_flight = 256 + 1 + 65536 / 34 + common::kReadBufferBytes / 34 + 1;
  const std::size_t after_flood = pairs_other_than_the_marker(page.keys()) - kWarmUpEvents;
  EXPECT_GE(after_flood, 65u);
  EXPECT_LE(after_flood, 65 + in_flight);

  bridge::stop_agent();
  EXPECT_TRUE(desk.restored()) << desk.describe();
  std::printf(
      "flood: %zu events in %.1f s; page got %zu of them; agent RSS %zu -> %zu KiB, "
      "bridge RSS %zu -> %zu KiB\n",
      kFloodEvents, seconds, after_flood, agent_before, agent_after, self_before, self_after);
  rel::unset_env("SPARVEL_DIAG");
}

TEST(Load, LockAndUnlockCyclesLeaveNothingBehind) {
  rel::Desk desk;
  rel::PageSink& page = rel::page();
  // This one, the forwarder and, from the first cycle on, the bridge's command worker.
  const std::size_t threads = rel::holdings().threads + 1;
  // One cycle first, so whatever is made once per process exists before the count. Its reader
  // ends by itself after the stop: the count waits for it.
  bridge::start_agent();
  bridge::stop_agent();
  ASSERT_TRUE(rel::eventually([&] {
    const rel::Holdings now = rel::holdings();
    return now.threads == threads && now.children == 0;
  })) << rel::describe(rel::holdings())
      << "; " << threads << " threads before the first cycle";
  const rel::Holdings before = rel::holdings();

  const auto start = std::chrono::steady_clock::now();
  std::size_t swallowed = 0;
  for (std::size_t cycle = 0; cycle < kCycles; ++cycle) {
    bridge::start_agent();
    if (cycle % 10 == 0) {
      // Some cycles go all the way to a held lock and a swallowed key; the rest stop the agent
      // wherever its start-up has got to.
      ASSERT_TRUE(desk.wait_hooks()) << "cycle " << cycle;
      auto reply = desk.key(65);
      swallowed += reply && reply->outcome == simdesk::Outcome::swallowed ? 1 : 0;
    }
    bridge::stop_agent();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(swallowed, kCycles / 10);
  EXPECT_TRUE(rel::eventually([&] { return rel::holdings() == before; }))
      << rel::describe(rel::holdings()) << " against " << rel::describe(before);
  EXPECT_TRUE(desk.restored()) << desk.describe();
  EXPECT_FALSE(desk.hooks_listening());
  EXPECT_EQ(recorded_agent(), -1);
  EXPECT_EQ(page.count(bridge::kAutoUnlockEvent), 0u);
  std::printf("cycles: %zu in %.1f s; held %s before and after\n", kCycles, seconds,
              rel::describe(before).c_str());
}

}  // namespace
