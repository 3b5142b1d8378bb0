// Through the bridge itself: a start_agent plus stop_agent round trip, and one key sent through
// the stand-in desktop until the page event "hook-key" reaches a recording application handle.
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "bridge/agent_control.h"
#include "bridge/key_forwarding.h"
#include "process_bench.h"
#include "samples.h"
#include "simdesk/client.h"
#include "toolkit/app_handle.h"

namespace bench {
namespace {

constexpr std::uint32_t kVkA = 0x41;
constexpr auto kEventTimeout = std::chrono::seconds(10);

double round_trip(const std::function<void()>& start) {
  const Clock::time_point started = Clock::now();
  start();
  bridge::stop_agent();
  return milliseconds_since(started);
}

// Counts the "hook-key" events the forwarder delivers.
struct HookKeyCount {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t count = 0;

  bool wait_for(std::size_t wanted) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, kEventTimeout, [&] { return count >= wanted; });
  }
};

toolkit::AppHandle recording_handle(const std::shared_ptr<HookKeyCount>& keys) {
  return toolkit::AppHandle([keys](const std::string& event, const std::string&) {
    if (event != bridge::kHookKeyEvent) return;
    std::lock_guard<std::mutex> hold(keys->mutex);
    ++keys->count;
    keys->changed.notify_all();
  });
}

std::filesystem::path desk_directory() {
  const char* dir = std::getenv("SPARVEL_SIMDESK");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
}

}  // namespace

int bridge_round_trips(const bridge::NativePath& floor, int rounds) {
  std::vector<double> agent, echo;
  for (int round = 0; round <= rounds; ++round) {
    const double a = round_trip([] { bridge::start_agent(); });
    const double b = round_trip([&] { bridge::start_agent_with([&] { return floor; }); });
    if (round == 0) continue;
    agent.push_back(a);
    echo.push_back(b);
  }
  print_figure("bridge_start_stop_round_trip", agent, echo);
  return 0;
}

int key_latencies(int keys) {
  const std::filesystem::path desk = desk_directory();
  if (desk.empty()) {
    std::fprintf(stderr, "SPARVEL_SIMDESK names no stand-in desktop\n");
    return 1;
  }
  auto delivered = std::make_shared<HookKeyCount>();
  bridge::start_hook_key_forwarding(recording_handle(delivered));
  bridge::start_agent();
  if (!simdesk::wait_hooks(desk, kEventTimeout)) {
    std::fprintf(stderr, "the agent installed no hooks in time\n");
    bridge::stop_agent();
    return 1;
  }
  std::vector<double> latencies;
  for (int i = 0; i < keys; ++i) {
    const simdesk::InputEvent key{
        .device = simdesk::Device::key,
        .action = i % 2 == 0 ? simdesk::Action::down : simdesk::Action::up,
        .vk = kVkA};
    const Clock::time_point sent = Clock::now();
    const simdesk::SendResult result = simdesk::send_event(desk, key);
    if (!result.reply || !delivered->wait_for(static_cast<std::size_t>(i) + 1)) {
      std::fprintf(stderr, "key %d did not reach the page event\n", i);
      bridge::stop_agent();
      return 1;
    }
    latencies.push_back(milliseconds_since(sent));
  }
  bridge::stop_agent();
  print_figure("key_to_hook_key_event", latencies);
  return 0;
}

}  // namespace bench
