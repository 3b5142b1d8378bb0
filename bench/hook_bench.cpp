// The hook procedures per event, beside the floor of one atomic load plus one store into a
// preallocated ring. Each benchmark also reports the heap allocations made on its thread per
// event ("allocs"), counted by the replaced operator new.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "agent/agent_state.h"
#include "agent/click_filter.h"
#include "agent/input_hooks.h"
#include "agent/os.h"
#include "alloc_counter.h"

namespace {

constexpr std::uint32_t kVkA = 0x41;

// What the hook must at least do to hand a key on: read a position, store into a fixed ring.
struct FloorRing {
  std::array<agent::KeyPair, agent::kKeyQueueCapacity> slots{};
  std::atomic<std::size_t> tail{0};
};

void report_allocations(benchmark::State& state, std::uint64_t before) {
  const double made = static_cast<double>(bench::thread_allocations() - before);
  state.counters["allocs"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}

void BM_Floor_AtomicRing(benchmark::State& state) {
  static FloorRing ring;
  std::uint32_t vk = kVkA;
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) {
    const std::size_t position = ring.tail.load(std::memory_order_relaxed);
    ring.slots[position % ring.slots.size()] = agent::KeyPair{vk, true};
    ring.tail.store(position + 1, std::memory_order_release);
    benchmark::DoNotOptimize(vk);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_Floor_AtomicRing);

// The agent's key queue with its reporter thread taking every pair, as in the running agent.
class KeyQueueWithReporter {
 public:
  KeyQueueWithReporter() {
    auto [sender, receiver] = common::make_bounded_queue<agent::KeyPair>(agent::kKeyQueueCapacity);
    agent::install_key_sender(std::move(sender));
    reporter_ = std::thread([receiver = std::move(receiver)]() mutable {
      while (receiver.receive()) {
      }
    });
    // The sender record lives on in KEY_TX, so the reporter never sees the queue close; it is
    // left running until the process ends.
    reporter_.detach();
  }

 private:
  std::thread reporter_;
};

const agent::KeySender* key_sender() {
  static KeyQueueWithReporter queue;
  static const agent::KeySender* sender = agent::KEY_TX.load();
  return sender;
}

void run_keyboard_hook(benchmark::State& state) {
  agent::ACTIVE.store(true);
  agent::DIAG.store(false);
  std::uint32_t n = 0;
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) {
    const std::uint64_t message = (++n & 1) != 0 ? os::WM_KEYDOWN : os::WM_KEYUP;
    benchmark::DoNotOptimize(agent::keyboard_hook_proc(0, message, kVkA));
  }
  report_allocations(state, before);
}

// Decision plus the offer to the 256-slot queue, the reporter thread draining it.
void BM_KeyboardHook_Offer(benchmark::State& state) {
  agent::KEY_TX.store(key_sender());
  run_keyboard_hook(state);
}
BENCHMARK(BM_KeyboardHook_Offer);

// The decision alone, with no queue to offer to: what the offer adds is the difference.
void BM_KeyboardHook_DecisionOnly(benchmark::State& state) {
  const agent::KeySender* sender = key_sender();
  agent::KEY_TX.store(nullptr);
  run_keyboard_hook(state);
  agent::KEY_TX.store(sender);
}
BENCHMARK(BM_KeyboardHook_DecisionOnly);

// One mouse event for a filter state, cycling over messages that leave that state unchanged.
struct MouseCase {
  std::uint8_t click_state;
  std::array<std::uint32_t, 4> messages;
};

constexpr MouseCase kIdle{
    agent::kClickIdle, {os::WM_MOUSEMOVE, os::WM_MOUSEWHEEL, os::WM_LBUTTONUP, os::WM_MBUTTONDOWN}};
constexpr MouseCase kHeld{
    agent::kClickHeld, {os::WM_MOUSEMOVE, os::WM_MOUSEWHEEL, os::WM_RBUTTONDOWN, os::WM_RBUTTONUP}};
constexpr MouseCase kReplayed{
    agent::kClickReplayed,
    {os::WM_MOUSEMOVE, os::WM_MOUSEWHEEL, os::WM_RBUTTONDOWN, os::WM_RBUTTONUP}};

void BM_MouseHook(benchmark::State& state, MouseCase mouse) {
  agent::ACTIVE.store(true);
  agent::DIAG.store(false);
  agent::CLICK_BUTTON.store(agent::kButtonLeft);
  const std::uint32_t press = agent::click_press_number() + 1;
  agent::CLICK_STATE.store((press << 8) | mouse.click_state);
  std::size_t n = 0;
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) {
    const std::uint32_t message = mouse.messages[n++ % mouse.messages.size()];
    benchmark::DoNotOptimize(agent::mouse_hook_proc(0, message, false));
  }
  report_allocations(state, before);
  if (agent::click_state() != mouse.click_state) state.SkipWithError("the filter state changed");
}
BENCHMARK_CAPTURE(BM_MouseHook, idle, kIdle);
BENCHMARK_CAPTURE(BM_MouseHook, held, kHeld);
BENCHMARK_CAPTURE(BM_MouseHook, replayed, kReplayed);

// A left press from idle and its quick release: the press starts the replay thread. The count is
// bounded because every accepted press leaves a thread asleep for the hold delay.
void BM_MouseHook_PressRelease(benchmark::State& state) {
  agent::ACTIVE.store(true);
  agent::DIAG.store(false);
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(agent::mouse_hook_proc(0, os::WM_LBUTTONDOWN, false));
    benchmark::DoNotOptimize(agent::mouse_hook_proc(0, os::WM_LBUTTONUP, false));
  }
  report_allocations(state, before);
}
BENCHMARK(BM_MouseHook_PressRelease)->Iterations(200);

}  // namespace
