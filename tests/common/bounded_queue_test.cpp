#include "common/bounded_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct KeyPair {
  std::uint32_t vk = 0;
  bool down = false;
};

TEST(BoundedQueue, DeliversInOrder) {
  auto [sender, receiver] = common::make_bounded_queue<KeyPair>(8);
  ASSERT_TRUE(sender.try_send({65, true}));
  ASSERT_TRUE(sender.try_send({65, false}));
  const auto first = receiver.receive();
  const auto second = receiver.receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->vk, 65u);
  EXPECT_TRUE(first->down);
  EXPECT_FALSE(second->down);
}

TEST(BoundedQueue, FullQueueRefusesAtOnceAndTakesAgainAfterAReceive) {
  constexpr int kCapacity = 5;
  auto [sender, receiver] = common::make_bounded_queue<int>(kCapacity);
  // Several laps round the ring, so that the refusal is checked at every slot position.
  for (int lap = 0; lap < 3; ++lap) {
    for (int i = 0; i < kCapacity; ++i) ASSERT_TRUE(sender.try_send(lap * 100 + i)) << lap << i;
    EXPECT_FALSE(sender.try_send(-1));
    EXPECT_FALSE(sender.try_send(-2));
    for (int i = 0; i < kCapacity; ++i) EXPECT_EQ(receiver.receive(), lap * 100 + i);
  }
}

TEST(BoundedQueue, ItemsLeftAreDeliveredBeforeSendersGone) {
  std::optional<common::QueueReceiver<int>> receiver;
  {
    auto [sender, rx] = common::make_bounded_queue<int>(4);
    receiver.emplace(std::move(rx));
    const common::QueueSender<int> copy(sender);
    ASSERT_TRUE(copy.try_send(1));
    ASSERT_TRUE(sender.try_send(2));
  }
  EXPECT_EQ(receiver->receive(), 1);
  EXPECT_EQ(receiver->receive(), 2);
  EXPECT_EQ(receiver->receive(), std::nullopt);
  EXPECT_EQ(receiver->receive(), std::nullopt);
}

TEST(BoundedQueue, WaitingReceiverLearnsWhenTheLastSenderGoes) {
  auto [sender, receiver] = common::make_bounded_queue<int>(4);
  std::optional<common::QueueSender<int>> first(std::move(sender));
  std::optional<common::QueueSender<int>> second(*first);
  std::optional<int> got = 0;
  std::thread consumer([&] { got = receiver.receive(); });
  first.reset();  // one sender is still there: the receiver keeps waiting
  second.reset();
  consumer.join();
  EXPECT_EQ(got, std::nullopt);
}

TEST(BoundedQueue, WaitingReceiverWakesForAnItem) {
  auto [sender, receiver] = common::make_bounded_queue<int>(1);
  std::optional<int> got;
  std::thread consumer([&] { got = receiver.receive(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(sender.try_send(42));
  consumer.join();
  EXPECT_EQ(got, 42);
}

struct Numbered {
  int producer = 0;
  int sequence = 0;
};

TEST(BoundedQueue, ManyProducersOneConsumer) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  auto [sender, receiver] = common::make_bounded_queue<Numbered>(16);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([p, copy = common::QueueSender<Numbered>(sender)] {
      for (int i = 0; i < kPerProducer;) {
        if (copy.try_send({p, i})) {
          ++i;
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  { const common::QueueSender<Numbered> last_own(std::move(sender)); }

  // Per producer, the numbers must arrive complete, once each and in order; the receive loop
  // ends only when every producer's sender is gone.
  // The loop drains everything even after a fault, so that no producer is left spinning.
  std::vector<int> next(kProducers, 0);
  int out_of_order = 0;
  while (const std::optional<Numbered> item = receiver.receive()) {
    if (item->producer < 0 || item->producer >= kProducers) {
      ++out_of_order;
      continue;
    }
    if (item->sequence != next[item->producer]) ++out_of_order;
    next[item->producer] = item->sequence + 1;
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(out_of_order, 0);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer) << "producer " << p;
}

}  // namespace
