// Standard output turned into a pipe for one test and drained by a thread of its own, so that a
// test can wait for lines that one of the agent's threads writes while the agent still runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace agent_test {

// The platform's descriptor calls (POSIX, or the C runtime's on Windows).
namespace fd {
bool make_pipe(int ends[2]);
int duplicate(int from);
void duplicate_onto(int from, int to);
long read_some(int from, char* buffer, unsigned size);
void close(int descriptor);
}  // namespace fd

class StdoutPipe {
 public:
  StdoutPipe();
  ~StdoutPipe();
  StdoutPipe(const StdoutPipe&) = delete;
  StdoutPipe& operator=(const StdoutPipe&) = delete;

  // Waits, at most limit, until what was written holds count lines equal to line.
  bool wait_for(const std::string& line, int count,
                std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Puts standard output back and answers everything written to it meanwhile.
  std::string finish();

 private:
  int saved_ = -1;
  int read_end_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable grew_;
  std::string text_;
  bool finished_ = false;
};

}  // namespace agent_test
