// The socket an agent listens on while it has hooks or a session notification: it takes one
// connection at a time, so events are handled strictly in the order they were sent.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "simdesk/unique_fd.h"

namespace simdesk {

class Listener {
 public:
  // handler answers one request; it should give up soon once stopping is true.
  using Handler = std::function<nlohmann::json(const nlohmann::json& request,
                                               const std::atomic<bool>& stopping)>;

  Listener(std::filesystem::path socket, Handler handler);
  ~Listener();  // stops taking connections, joins the thread and removes the socket file
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  void run();
  void serve(int connection);

  std::filesystem::path path_;
  Handler handler_;
  UniqueFd socket_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace simdesk
