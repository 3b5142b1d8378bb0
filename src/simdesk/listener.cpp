#include "simdesk/listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "simdesk/store.h"
#include "simdesk/unix_socket.h"

namespace simdesk {
namespace {

constexpr std::chrono::milliseconds kRequestTimeout{5000};

}  // namespace

Listener::Listener(std::filesystem::path socket, Handler handler)
    : path_(std::move(socket)), handler_(std::move(handler)), socket_(listen_unix(path_)) {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw StoreError("cannot create the listener's pipe");
  wake_read_ = UniqueFd(fds[0]);
  wake_write_ = UniqueFd(fds[1]);
  thread_ = std::thread([this] { run(); });
}

Listener::~Listener() {
  stopping_ = true;
  char wake = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_write_.get(), &wake, 1);
  thread_.join();
  ::unlink(path_.c_str());
}

void Listener::run() {
  while (!stopping_) {
    std::array<pollfd, 2> waiting{{{.fd = socket_.get(), .events = POLLIN, .revents = 0},
                                   {.fd = wake_read_.get(), .events = POLLIN, .revents = 0}}};
    int ready = ::poll(waiting.data(), waiting.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || waiting[1].revents != 0) return;
    UniqueFd connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) serve(connection.get());
  }
}

void Listener::serve(int connection) {
  auto line = read_line(connection, kRequestTimeout);
  if (!line) return;
  nlohmann::json reply;
  try {
    reply = handler_(nlohmann::json::parse(*line), stopping_);
  } catch (const std::exception& e) {
    reply = {{"error", e.what()}};
  }
  write_line(connection, reply.dump());
}

}  // namespace simdesk
