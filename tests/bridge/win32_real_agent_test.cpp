// The bridge's Win32 process control with the real sparvel-hook.exe beside this program, under
// Wine. The agent's cursor clip is the setting another process can read back there, so it tells
// when the agent holds the lock and that it has restored what it changed.
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/page_fixture.h"

namespace {

using bridge_test::eventually;

bool clip_is(const RECT& expected) {
  RECT clip{};
  GetClipCursor(&clip);
  return EqualRect(&clip, &expected) != 0;
}

RECT centre_pixel() {
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  return {x, y, x + 1, y + 1};
}

RECT whole_screen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// A handle of our own on the recorded agent, to see its end after the bridge closed its own.
HANDLE watch_recorded_agent() {
  auto agent = bridge::AGENT->lock();
  if (!agent->has_value()) return nullptr;
  HANDLE copy = nullptr;
  HANDLE self = GetCurrentProcess();
  DuplicateHandle(self, reinterpret_cast<HANDLE>((*agent)->process.get()), self, &copy,
                  SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
  return copy;
}

class RealAgentWin32 : public bridge_test::PageTest {};

// Wine now and then fails the first process creation in a fresh prefix, under load, with
// "Internal error"; a few tries tell that apart from a start that cannot work.
std::optional<std::intptr_t> start_recorded_agent() {
  // The first start in a fresh prefix can take Wine longer than the ready limit on a loaded
  // machine; what these tests look at comes after "ready".
  const bridge::AgentLimits limits{std::chrono::seconds(60)};
  for (int attempt = 0; attempt < 5; ++attempt) {
    bridge::start_agent_with(bridge::agent_path, {}, limits);
    if (auto recorded = bridge_test::recorded_process()) return recorded;
    Sleep(200);
  }
  return std::nullopt;
}

TEST_F(RealAgentWin32, LockTwiceStartsOneAgentAndUnlockReturnsAfterItsExitWithAllRestored) {
  auto first = start_recorded_agent();
  ASSERT_TRUE(first.has_value()) << "sparvel-hook.exe was not started";
  bridge::start_agent();
  EXPECT_EQ(bridge_test::recorded_process(), first);
  ASSERT_TRUE(eventually([] { return clip_is(centre_pixel()); }));

  HANDLE agent = watch_recorded_agent();
  ASSERT_NE(agent, nullptr);
  bridge::stop_agent();
  EXPECT_TRUE(clip_is(whole_screen()));
  EXPECT_EQ(WaitForSingleObject(agent, 0), WAIT_OBJECT_0);
  DWORD exit_code = 1;
  EXPECT_TRUE(GetExitCodeProcess(agent, &exit_code));
  EXPECT_EQ(exit_code, 0u);
  CloseHandle(agent);
  EXPECT_FALSE(bridge_test::agent_recorded());
}

// The journal the agent keeps in the local application data folder of this test's Wine prefix.
std::wstring journal_path() {
  PWSTR folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) return {};
  std::wstring path = std::wstring(folder) + L"\\Sparvel\\settings-journal.json";
  CoTaskMemFree(folder);
  return path;
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An agent ended from outside during its lock (as from the task manager) leaves its journal; the
// bridge puts it back at once with a start that only puts back, and the journal is gone.
TEST_F(RealAgentWin32, AgentEndedFromOutsideHasItsJournalPutBackAtOnce) {
  ASSERT_TRUE(start_recorded_agent().has_value()) << "sparvel-hook.exe was not started";
  ASSERT_TRUE(eventually([] { return clip_is(centre_pixel()); }));
  const std::wstring journal = journal_path();
  ASSERT_TRUE(exists(journal));
  {
    auto agent = bridge::AGENT->lock();
    ASSERT_TRUE(agent->has_value());
    bridge::end_by_force((*agent)->process);
  }
  EXPECT_TRUE(eventually([] { return !bridge_test::agent_recorded(); }));
  bridge_test::worker_drained();
  EXPECT_FALSE(exists(journal)) << "the killed agent's journal was not put back";
}

}  // namespace
