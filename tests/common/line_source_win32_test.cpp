#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "common/line_reader.h"
#include "line_status_print.h"

namespace {

using common::LineStatus;

// A writing and a reading handle onto one object (a pipe or a file); both are closed on
// destruction unless closed before.
struct Channel {
  HANDLE read_end = INVALID_HANDLE_VALUE;
  HANDLE write_end = INVALID_HANDLE_VALUE;
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() {
    close_write();
    if (read_end != INVALID_HANDLE_VALUE) CloseHandle(read_end);
  }
  bool ok() const { return read_end != INVALID_HANDLE_VALUE && write_end != INVALID_HANDLE_VALUE; }
  void close_write() {
    if (write_end != INVALID_HANDLE_VALUE) CloseHandle(write_end);
    write_end = INVALID_HANDLE_VALUE;
  }
  bool write(const std::string& bytes) const {
    DWORD written = 0;
    return WriteFile(write_end, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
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

void anonymous_pipe(Channel& channel) {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return;
  channel.read_end = read_end;
  channel.write_end = write_end;
}

std::wstring unique_pipe_name() {
  static std::atomic<int> counter{0};
  return L"\\\\.\\pipe\\sparvel-line-source-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1));
}

// The reading server end and a connected writing client end.
void named_pipe(Channel& channel, DWORD type_and_read_mode) {
  const std::wstring name = unique_pipe_name();
  channel.read_end = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                      type_and_read_mode | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (channel.read_end == INVALID_HANDLE_VALUE) return;
  channel.write_end =
      CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

void byte_named_pipe(Channel& channel) {
  named_pipe(channel, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE);
}

// A message pipe carries a zero-byte write as a message of its own: reading it reads nothing.
void message_named_pipe(Channel& channel) {
  named_pipe(channel, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE);
}

// A temporary file, deleted once both handles are closed.
void temp_file(Channel& channel) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"slr", 0, path) == 0) return;
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  channel.write_end = CreateFileW(path, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  channel.read_end = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

struct Kind {
  const char* name;
  void (*open)(Channel&);
};

void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.name;
}

class EveryKind : public testing::TestWithParam<Kind> {};

TEST_P(EveryKind, ReadsLinesUntilTheWriterCloses) {
  Channel channel;
  GetParam().open(channel);
  ASSERT_TRUE(channel.ok()) << "error " << GetLastError();
  ASSERT_TRUE(channel.write("{\"cmd\":\"stop\"}\r\nlast\r"));
  channel.close_write();
  common::LineReader reader(common::handle_source(channel.read_end));
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "{\"cmd\":\"stop\"}");
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "last\r");
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

TEST_P(EveryKind, NothingWrittenIsTheEnd) {
  Channel channel;
  GetParam().open(channel);
  ASSERT_TRUE(channel.ok()) << "error " << GetLastError();
  channel.close_write();
  common::LineReader reader(common::handle_source(channel.read_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

INSTANTIATE_TEST_SUITE_P(HandleSource, EveryKind,
                         testing::Values(Kind{"anonymous_pipe", anonymous_pipe},
                                         Kind{"byte_named_pipe", byte_named_pipe},
                                         Kind{"message_named_pipe", message_named_pipe},
                                         Kind{"file", temp_file}),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

class ZeroByteWrite : public testing::TestWithParam<Kind> {};

TEST_P(ZeroByteWrite, IsNotTheEndWhileMoreCanFollow) {
  Channel channel;
  GetParam().open(channel);
  ASSERT_TRUE(channel.ok()) << "error " << GetLastError();
  ASSERT_TRUE(channel.write(""));
  ASSERT_TRUE(channel.write("after\n"));
  channel.close_write();
  common::LineReader reader(common::handle_source(channel.read_end));
  std::string line;
  ASSERT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "after");
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

TEST_P(ZeroByteWrite, FromAWriterThatThenClosesIsTheEnd) {
  Channel channel;
  GetParam().open(channel);
  ASSERT_TRUE(channel.ok()) << "error " << GetLastError();
  ASSERT_TRUE(channel.write(""));
  channel.close_write();
  common::LineReader reader(common::handle_source(channel.read_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::end);
}

INSTANTIATE_TEST_SUITE_P(HandleSource, ZeroByteWrite,
                         testing::Values(Kind{"anonymous_pipe", anonymous_pipe},
                                         Kind{"message_named_pipe", message_named_pipe}),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

TEST(HandleSource, LineLongerThanThePipeAndTheBuffer) {
  Channel channel;
  anonymous_pipe(channel);
  ASSERT_TRUE(channel.ok()) << "error " << GetLastError();
  const std::string long_line(300000, 'k');
  std::thread writer([&] {
    channel.write_all(long_line + "\n");
    channel.close_write();
  });
  common::LineReader reader(common::handle_source(channel.read_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::line);
  EXPECT_EQ(line, long_line);
  EXPECT_EQ(reader.next(line), LineStatus::end);
  writer.join();
}

TEST(HandleSource, ReadFailureIsAnError) {
  Channel channel;
  anonymous_pipe(channel);
  ASSERT_TRUE(channel.ok()) << "error " << GetLastError();
  // The write end of an anonymous pipe has no read access.
  common::LineReader reader(common::handle_source(channel.write_end));
  std::string line;
  EXPECT_EQ(reader.next(line), LineStatus::error);
}

}  // namespace
