#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "common/line_reader.h"
#include "line_status_print.h"

namespace {

using common::LineStatus;

// Both ends of a pipe, closed on destruction unless handed over.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) read_end = fds[0], write_end = fds[1];
  }
  ~Pipe() {
    close_write();
    if (read_end >= 0) ::close(read_end);
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  bool write_all(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(write_end, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

TEST(FdSource, ReadsLinesUntilTheWriterCloses) {
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  ASSERT_TRUE(pipe.write_all("{\"event\":\"ready\"}\r\nlast"));
  pipe.close_write();
  common::LineReader reader(common::fd_source(pipe.read_end));
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "{\"event\":\"ready\"}");
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

TEST(FdSource, LineLongerThanThePipeAndTheBuffer) {
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  const std::string long_line(300000, 'k');
  std::thread writer([&] {
    pipe.write_all(long_line + "\n");
    pipe.close_write();
  });
  common::LineReader reader(common::fd_source(pipe.read_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, long_line);
  EXPECT_EQ(reader.next(line), LineStatus::end);
  writer.join();
}

TEST(FdSource, ReadFailureIsAnError) {
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  // The write end of a pipe cannot be read: read(2) fails with EBADF.
  common::LineReader reader(common::fd_source(pipe.write_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::error);
}

std::atomic<int> signals_seen{0};
void count_signal(int) {
  signals_seen.fetch_add(1);
}

// The number of the system call a thread of this process is blocked in; -1 while it runs.
long blocked_in(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  in >> number;
  return in ? number : -1;
}

bool within_a_minute(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(FdSource, InterruptedReadIsRetried) {
  // A handler installed without SA_RESTART makes a blocked read(2) fail with EINTR.
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = count_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  std::atomic<pid_t> reader_id{0};
  std::atomic<bool> returned{false};
  LineStatus status = LineStatus::error;
  std::string line;
  std::thread reader_thread([&] {
    reader_id = ::gettid();
    common::LineReader reader(common::fd_source(pipe.read_end));
    status = reader.next(line);
    returned = true;
  });
  // The signal comes while the reader is blocked in read(2), and the data only once the reader
  // is blocked in it again after the handler ran, which only a retried read is.
  const auto reading = [&] { return reader_id != 0 && blocked_in(reader_id) == SYS_read; };
  const bool blocked = within_a_minute(reading);
  const int before = signals_seen.load();
  if (blocked) pthread_kill(reader_thread.native_handle(), SIGUSR1);
  const bool interrupted = blocked && within_a_minute([&] { return signals_seen > before; });
  const bool retried =
      interrupted && within_a_minute([&] { return returned || reading(); }) && !returned;
  ASSERT_TRUE(pipe.write_all("after\n"));
  reader_thread.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(blocked) << "the reader never blocked in read(2)";
  EXPECT_TRUE(interrupted) << "the signal never reached the reader";
  EXPECT_TRUE(retried) << "the reader returned after the signal instead of reading again";
  EXPECT_EQ(status, LineStatus::line);
  EXPECT_EQ(line, "after");
}

}  // namespace
