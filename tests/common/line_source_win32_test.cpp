#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/line_reader.h"

namespace {

using common::LineStatus;

// An anonymous pipe; each end is closed on destruction unless closed before.
struct Pipe {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  Pipe() { CreatePipe(&read_end, &write_end, nullptr, 0); }
  ~Pipe() {
    close_write();
    if (read_end != nullptr) CloseHandle(read_end);
  }
  void close_write() {
    if (write_end != nullptr) CloseHandle(write_end);
    write_end = nullptr;
  }
  bool write_all(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
      if (!WriteFile(write_end, bytes.data() + done, chunk, &written, nullptr)) return false;
      done += written;
    }
    return true;
  }
};

TEST(HandleSource, ReadsLinesUntilTheWriterCloses) {
  Pipe pipe;
  ASSERT_NE(pipe.read_end, nullptr);
  ASSERT_TRUE(pipe.write_all("{\"cmd\":\"stop\"}\r\nlast\r"));
  pipe.close_write();
  common::LineReader reader(common::handle_source(pipe.read_end));
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "{\"cmd\":\"stop\"}");
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "last\r");
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

TEST(HandleSource, LineLongerThanThePipeAndTheBuffer) {
  Pipe pipe;
  ASSERT_NE(pipe.read_end, nullptr);
  const std::string long_line(300000, 'k');
  std::thread writer([&] {
    pipe.write_all(long_line + "\n");
    pipe.close_write();
  });
  common::LineReader reader(common::handle_source(pipe.read_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, long_line);
  EXPECT_EQ(reader.next(line), LineStatus::end);
  writer.join();
}

TEST(HandleSource, ZeroByteWriteIsNotTheEnd) {
  Pipe pipe;
  ASSERT_NE(pipe.read_end, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(pipe.write_end, "", 0, &written, nullptr));
  ASSERT_TRUE(pipe.write_all("after\n"));
  pipe.close_write();
  common::LineReader reader(common::handle_source(pipe.read_end));
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "after");
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

TEST(HandleSource, ReadFailureIsAnError) {
  Pipe pipe;
  ASSERT_NE(pipe.read_end, nullptr);
  // The write end of an anonymous pipe has no read access.
  common::LineReader reader(common::handle_source(pipe.write_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::error);
}

}  // namespace
