#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/line_reader.h"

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
  std::atomic<bool> reading{false};
  LineStatus status = LineStatus::error;
  std::string line;
  std::thread reader_thread([&] {
    common::LineReader reader(common::fd_source(pipe.read_end));
    reading = true;
    status = reader.next(line);
  });
  while (!reading) std::this_thread::yield();
  const int before = signals_seen.load();
  // Several signals over a while, so that some arrive while the reader is blocked in read(2).
  for (int i = 0; i < 20; ++i) {
    pthread_kill(reader_thread.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(pipe.write_all("after\n"));
  reader_thread.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GT(signals_seen.load(), before);
  EXPECT_EQ(status, LineStatus::line);
  EXPECT_EQ(line, "after");
}

}  // namespace
