// The hook procedures per event, beside the floor of one atomic load plus one store into a
// preallocated ring. Each benchmark also reports the heap allocations made on its thread per
// event ("allocs"), counted by the replaced operator new.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "agent/agent_state.h"
#include "agent/click_filter.h"
#include "agent/input_hooks.h"
#include "agent/os.h"
#include "alloc_counter.h"
#include "common/thread_spawn.h"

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

// Pairs the reporter thread has taken from the key queue.
std::atomic<std::uint64_t> reported{0};

// The agent's key queue with its reporter thread taking every pair, as in the running agent. The
// sender record lives on in KEY_TX, so the queue never closes and the reporter runs until exit.
const agent::KeySender* key_sender() {
  static const agent::KeySender* sender = [] {
    auto [tx, rx] = common::make_bounded_queue<agent::HookReport>(agent::kKeyQueueCapacity);
    agent::install_key_sender(std::move(tx));
    std::thread([receiver = std::move(rx)]() mutable {
      while (receiver.receive()) reported.fetch_add(1);
    }).detach();
    return agent::KEY_TX.load();
  }();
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

// A key as a person types it: the reporter is asleep in the queue when the key comes, so the
// offer has to wake it. Each event is timed alone (clock reads included, as in the timed floor);
// between events the reporter takes the pair and goes back to sleep, untimed.
void BM_KeyboardHook_Offer_ReporterAsleep(benchmark::State& state) {
  agent::KEY_TX.store(key_sender());
  agent::ACTIVE.store(true);
  agent::DIAG.store(false);
  std::uint64_t offered = reported.load();
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) {
    while (reported.load() < offered) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(agent::keyboard_hook_proc(0, os::WM_KEYDOWN, kVkA));
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++offered;
  }
  report_allocations(state, before);
}
BENCHMARK(BM_KeyboardHook_Offer_ReporterAsleep)->UseManualTime()->Iterations(4000);

// The floor timed the same way, one event at a time with its clock reads.
void BM_Floor_AtomicRing_Timed(benchmark::State& state) {
  static FloorRing ring;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    const auto start = std::chrono::steady_clock::now();
    const std::size_t position = ring.tail.load(std::memory_order_relaxed);
    ring.slots[position % ring.slots.size()] = agent::KeyPair{kVkA, true};
    ring.tail.store(position + 1, std::memory_order_release);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_Floor_AtomicRing_Timed)->UseManualTime()->Iterations(4000);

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

// What the accepted press pays for: starting one detached thread with the default stack, as the
// press does for its replay, with an empty body.
void BM_ThreadStart(benchmark::State& state) {
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) common::spawn_detached([] {});
  report_allocations(state, before);
}
BENCHMARK(BM_ThreadStart)->Iterations(200);

}  // namespace
