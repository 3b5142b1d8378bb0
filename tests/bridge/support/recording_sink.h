// An event sink that records what the bridge sends to the page, and can hold the forwarder
// inside its "hook-key" emission so that keys pile up in the queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/key_forwarding.h"
#include "support/report_print.h"
#include "toolkit/app_handle.h"

namespace bridge_test {

struct Emitted {
  std::string event;
  std::string payload;
};

class RecordingSink {
 public:
  // The sink must outlive every thread that emits through the handle.
  toolkit::AppHandle handle() {
    return toolkit::AppHandle(
        [this](const std::string& event, const std::string& payload) { record(event, payload); });
  }

  std::vector<Emitted> events() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }

  std::size_t count(const std::string& event) {
    std::size_t n = 0;
    for (const Emitted& e : events()) n += e.event == event ? 1 : 0;
    return n;
  }

  // The pairs of every "hook-key" event so far, in the order they were sent.
  std::vector<bridge::KeyPair> keys() {
    std::vector<bridge::KeyPair> pairs;
    for (const Emitted& e : events()) {
      if (e.event != bridge::kHookKeyEvent) continue;
      nlohmann::json payload = nlohmann::json::parse(e.payload);
      pairs.push_back({payload.at("vk").get<std::uint32_t>(), payload.at("down").get<bool>()});
    }
    return pairs;
  }

  void clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.clear();
  }

  // While held, a "hook-key" emission is recorded and then waits for release().
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

 private:
  void record(const std::string& event, const std::string& payload) {
    std::unique_lock<std::mutex> lock(mutex_);
    events_.push_back({event, payload});
    if (event == bridge::kHookKeyEvent) released_.wait(lock, [this] { return !held_; });
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<Emitted> events_;
  bool held_ = false;
};

}  // namespace bridge_test
