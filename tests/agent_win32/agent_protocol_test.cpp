// Starts the real sparvel-hook.exe beside this test with anonymous pipes, as the main program
// does, and checks its line protocol and the system state it changes, seen from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kLineTimeout = 30s;
constexpr DWORD kExitTimeoutMs = 30000;
constexpr char kReady[] = "{\"event\":\"ready\"}\n";
constexpr char kBye[] = "{\"event\":\"bye\"}\n";

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring agent_path() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"sparvel-hook.exe";
}

// One started agent: our pipe ends, a thread that collects everything it writes, its process.
class AgentProcess {
 public:
  AgentProcess() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write;
    if (!CreatePipe(&in_read, &in_write, &inheritable, 0)) return;
    Handle child_in(in_read);
    input_.reset(in_write);
    if (!CreatePipe(&out_read, &out_write, &inheritable, 0)) return;
    Handle child_out(out_write);
    output_.reset(out_read);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    std::wstring command = L"\"" + agent_path() + L"\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
      return;
    }
    process_.reset(info.hProcess);
    CloseHandle(info.hThread);
    reader_ = std::thread([this] { collect_output(); });
  }

  ~AgentProcess() {
    input_.reset();
    if (process_ && WaitForSingleObject(process_.get(), kExitTimeoutMs) != WAIT_OBJECT_0) {
      TerminateProcess(process_.get(), 1);
    }
    if (reader_.joinable()) reader_.join();
  }

  bool started() const { return static_cast<bool>(process_); }

  // Waits until the output holds at least `bytes` bytes or has ended; answers what it holds.
  std::string output_after(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kLineTimeout, [&] { return ended_ || collected_.size() >= bytes; });
    return collected_;
  }

  void write(const std::string& text) {
    DWORD written = 0;
    WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  void close_input() { input_.reset(); }

  // The exit code, or nothing when the agent did not end in time.
  std::optional<DWORD> wait_exit() {
    if (WaitForSingleObject(process_.get(), kExitTimeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

  std::string all_output() {
    if (reader_.joinable()) reader_.join();
    return collected_;
  }

 private:
  void collect_output() {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(output_.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
      std::lock_guard lock(mutex_);
      collected_.append(buffer, count);
      changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  Handle input_;
  Handle output_;
  Handle process_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string collected_;
  bool ended_ = false;
};

RECT clip_rect() {
  RECT rect{};
  GetClipCursor(&rect);
  return rect;
}

// Where the cursor may go with no clip: the whole virtual screen.
RECT unclipped() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The one pixel at the centre of the primary screen, right and bottom edges exclusive.
RECT centre_pixel() {
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  return {x, y, x + 1, y + 1};
}

::testing::AssertionResult same_rect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "clip (" << actual.left << "," << actual.top << ")-(" << actual.right << ","
         << actual.bottom << "), expected (" << expected.left << "," << expected.top << ")-("
         << expected.right << "," << expected.bottom << ")";
}

enum class Ending { stop_command, stop_command_crlf, end_of_input, input_closed_at_start };

struct ProtocolCase {
  const char* name;
  const wchar_t* diag_value;  // null: SPARVEL_DIAG unset
  Ending ending;
  bool diag_mode;
};

void PrintTo(const ProtocolCase& c, std::ostream* out) {
  *out << c.name;
}

const ProtocolCase kProtocolCases[] = {
    {"StopCommand", nullptr, Ending::stop_command, false},
    {"StopCommandWithCrlf", nullptr, Ending::stop_command_crlf, false},
    {"EndOfInput", nullptr, Ending::end_of_input, false},
    {"InputEndedBeforeStart", nullptr, Ending::input_closed_at_start, false},
    {"DiagZeroIsNormal_StopCommand", L"0", Ending::stop_command, false},
    {"Diag_StopCommand", L"1", Ending::stop_command, true},
    {"Diag_EndOfInput", L"1", Ending::end_of_input, true},
};

class AgentProtocol : public ::testing::TestWithParam<ProtocolCase> {
 protected:
  void SetUp() override { SetEnvironmentVariableW(L"SPARVEL_DIAG", GetParam().diag_value); }
  void TearDown() override { SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr); }
};

// The cursor clip is the one setting of the agent that another process can read back under
// Wine: the beep setting is cached per process there, and the execution state, power scheme and
// audio sessions cannot be read (or are not implemented). Between "ready" and the stop the cursor
// is held at the centre pixel in normal mode and left free in diagnostic mode.
void expect_clip_while_running(bool diag_mode) {
  EXPECT_TRUE(same_rect(clip_rect(), diag_mode ? unclipped() : centre_pixel()));
}

TEST_P(AgentProtocol, ReportsReadyThenByeAndRestoresState) {
  const ProtocolCase& c = GetParam();
  AgentProcess agent;
  ASSERT_TRUE(agent.started()) << "CreateProcessW failed for the agent";
  if (c.ending == Ending::input_closed_at_start) {
    agent.close_input();
  } else {
    ASSERT_EQ(agent.output_after(sizeof kReady - 1), kReady);
    expect_clip_while_running(c.diag_mode);
    if (c.ending == Ending::stop_command) agent.write("{\"cmd\":\"stop\"}\n");
    if (c.ending == Ending::stop_command_crlf) agent.write("{\"cmd\":\"stop\"}\r\n");
    if (c.ending == Ending::end_of_input) agent.close_input();
  }
  const std::optional<DWORD> exit_code = agent.wait_exit();
  ASSERT_TRUE(exit_code.has_value()) << "the agent did not end";
  EXPECT_EQ(*exit_code, 0u);
  // Exact bytes: "\n" alone ends each line, so standard output is not in text mode.
  EXPECT_EQ(agent.all_output(), std::string(kReady) + kBye);
  EXPECT_TRUE(same_rect(clip_rect(), unclipped()));
}

INSTANTIATE_TEST_SUITE_P(Endings, AgentProtocol, ::testing::ValuesIn(kProtocolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines written at once, before "ready", reach the agent through its pipe handle as separate
// lines: the ones that are not the stop command are ignored, the stop command ends the agent.
TEST(AgentProtocolInput, StopAmongOtherLinesWrittenBeforeReadyEndsTheAgent) {
  SetEnvironmentVariableW(L"SPARVEL_DIAG", L"1");
  AgentProcess agent;
  ASSERT_TRUE(agent.started());
  agent.write("not json\n{\"cmd\":\"STOP\"}\n{\"cmd\":\"stop\"}\n{\"cmd\":\"x\"}\n");
  const std::optional<DWORD> exit_code = agent.wait_exit();
  SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr);
  ASSERT_TRUE(exit_code.has_value()) << "the agent did not end";
  EXPECT_EQ(*exit_code, 0u);
  EXPECT_EQ(agent.all_output(), std::string(kReady) + kBye);
}

}  // namespace
