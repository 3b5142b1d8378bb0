#include "stdout_pipe.h"

#include <cstdio>
#include <stdexcept>

namespace agent_test {

StdoutPipe::StdoutPipe() {
  int ends[2];
  if (!fd::make_pipe(ends)) throw std::runtime_error("no pipe for standard output");
  std::fflush(stdout);
  saved_ = fd::duplicate(1);
  fd::duplicate_onto(ends[1], 1);
  fd::close(ends[1]);
  read_end_ = ends[0];
  reader_ = std::thread([this] {
    char buffer[4096];
    for (long n; (n = fd::read_some(read_end_, buffer, sizeof buffer)) > 0;) {
      std::lock_guard<std::mutex> hold(mutex_);
      text_.append(buffer, static_cast<std::size_t>(n));
      grew_.notify_all();
    }
  });
}

StdoutPipe::~StdoutPipe() {
  finish();
}

bool StdoutPipe::wait_for(const std::string& line, int count, std::chrono::milliseconds limit) {
  const std::string wanted = line + "\n";
  std::unique_lock<std::mutex> hold(mutex_);
  return grew_.wait_for(hold, limit, [&] {
    int seen = 0;
    for (std::size_t at = 0; (at = text_.find(wanted, at)) != std::string::npos; at += 1)
      if (at == 0 || text_[at - 1] == '\n') ++seen;
    return seen >= count;
  });
}

std::string StdoutPipe::finish() {
  if (!finished_) {
    finished_ = true;
    std::fflush(stdout);
    // The last write end goes, so the reader sees the end of the pipe.
    fd::duplicate_onto(saved_, 1);
    fd::close(saved_);
    reader_.join();
    fd::close(read_end_);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  return text_;
}

}  // namespace agent_test
