// The settings journal of the real sparvel-hook.exe under Wine: the file in "Sparvel" under the
// local application data folder, written while a lock lasts, left by a killed agent, taken up by
// the next one, and moved aside when it is not a journal. The drive is shared with other tests,
// so this test points its own prefix's local application data at a folder of its own.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agent_process.h"

namespace {

using namespace agent_win32_test;

constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// FOLDERID_LocalAppData, by its published value.
constexpr GUID kLocalAppDataFolder{
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

std::wstring known_local_app_data() {
  PWSTR path = nullptr;
  std::wstring found;
  if (SUCCEEDED(SHGetKnownFolderPath(kLocalAppDataFolder, 0, nullptr, &path))) found = path;
  CoTaskMemFree(path);
  return found;
}

std::string read_text(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in dir that match pattern.
std::vector<std::wstring> names_in(const std::wstring& dir, const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((dir + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void write_text(const std::wstring& path, const std::string& text) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;
}

// The prefix's "Local AppData" folder as the registry names it: read, or replaced.
std::wstring shell_folder() {
  wchar_t value[MAX_PATH] = {};
  DWORD bytes = sizeof value;
  RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"Local AppData",
               RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &bytes);
  return value;
}

bool set_shell_folder(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
  const LSTATUS set = RegSetValueExW(key, L"Local AppData", 0, REG_EXPAND_SZ,
                                     reinterpret_cast<const BYTE*>(path.c_str()), bytes);
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

class AgentJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"sparvel-journal-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    original_ = shell_folder();
    ASSERT_TRUE(set_shell_folder(root_));
    ASSERT_EQ(known_local_app_data(), root_) << "the local application data folder did not move";
    folder_ = root_ + L"\\Sparvel";
    journal_ = folder_ + L"\\settings-journal.json";
    aside_ = folder_ + L"\\settings-journal.unusable.1.json";
    DeleteFileW(journal_.c_str());
    DeleteFileW(aside_.c_str());
  }

  void TearDown() override {
    if (!original_.empty()) set_shell_folder(original_);
    DeleteFileW(journal_.c_str());
    DeleteFileW(aside_.c_str());
    DeleteFileW((folder_ + L"\\settings-journal.lock").c_str());
    RemoveDirectoryW(folder_.c_str());
    RemoveDirectoryW(root_.c_str());
  }

  // Starts an agent and waits for "ready"; answers whether it came.
  static bool ready(AgentProcess& agent) {
    return agent.started() && agent.wait_for_output(kReadyLine);
  }

  // Starts an agent with its stop line waiting, as the bridge may, and checks that it ends with
  // a fatal error before "ready": exit code 101 and no output at all.
  static void expect_refused_start() {
    AgentProcess agent;
    ASSERT_TRUE(agent.started());
    agent.write(kStopLine);
    EXPECT_EQ(agent.wait_exit(), std::optional<DWORD>(101));
    EXPECT_EQ(agent.all_output(), "");
  }

  static void stop(AgentProcess& agent) {
    agent.write(kStopLine);
    EXPECT_EQ(agent.wait_exit(), std::optional<DWORD>(0));
    EXPECT_EQ(agent.all_output(), std::string(kReadyLine) + kByeLine);
  }

  std::wstring original_, root_, folder_, journal_, aside_;
};

// Two agents started together and both asked to stop, in one order or the other: the lock file
// lets one have the journal at a time, the other waits for it, and both lock and stop cleanly.
TEST_F(AgentJournal, TwoAgentsStartedTogetherBothLockAndStopInEitherOrder) {
  for (const bool later_stopped_first : {false, true, false, true, false, true}) {
    AgentProcess earlier;
    AgentProcess later;
    ASSERT_TRUE(earlier.started() && later.started());
    AgentProcess& first = later_stopped_first ? later : earlier;
    AgentProcess& second = later_stopped_first ? earlier : later;
    first.write(kStopLine);
    second.write(kStopLine);
    for (AgentProcess* agent : {&first, &second}) {
      EXPECT_EQ(agent->wait_exit(), std::optional<DWORD>(0));
      EXPECT_EQ(agent->all_output(), std::string(kReadyLine) + kByeLine);
    }
    EXPECT_FALSE(exists(journal_));
  }
}

// The agent that has the journal is ended from outside while another waits for it: the lock file
// closes with the ended process, and the waiting agent takes the journal up and locks.
TEST_F(AgentJournal, AWaitingAgentTakesTheJournalOfOneEndedFromOutside) {
  AgentProcess holder;
  ASSERT_TRUE(ready(holder));
  AgentProcess waiting;
  ASSERT_TRUE(waiting.started());
  waiting.write(kStopLine);
  holder.kill();
  EXPECT_EQ(waiting.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(waiting.all_output(), std::string(kReadyLine) + kByeLine);
  EXPECT_FALSE(exists(journal_));
}

// A second agent that cannot have the journal in time ends with no output and leaves the first
// agent's journal as it is; the first agent's lock goes on and its stop removes it.
TEST_F(AgentJournal, ASecondAgentGivesUpWithoutTouchingTheFirstOnesJournal) {
  AgentProcess holder;
  ASSERT_TRUE(ready(holder));
  const std::string text = read_text(journal_);
  ASSERT_FALSE(text.empty());
  expect_refused_start();
  EXPECT_EQ(read_text(journal_), text);
  stop(holder);
  EXPECT_FALSE(exists(journal_));
}

TEST_F(AgentJournal, ALockKeepsItsJournalInLocalAppDataUntilItsStop) {
  AgentProcess agent;
  ASSERT_TRUE(ready(agent));
  // Wine has no power scheme and no System Sounds session: the beep is all there is to keep.
  const std::string text = read_text(journal_);
  EXPECT_EQ(text.rfind("{\"beep\":", 0), 0u) << text;
  stop(agent);
  EXPECT_FALSE(exists(journal_));
  EXPECT_EQ(names_in(folder_, L"settings-journal.json.tmp*"), std::vector<std::wstring>{});
}

TEST_F(AgentJournal, AKilledAgentsJournalIsTakenUpByTheNextAgent) {
  {
    AgentProcess first;
    ASSERT_TRUE(ready(first));
    first.kill();
  }
  ASSERT_TRUE(exists(journal_));
  AgentProcess next;
  ASSERT_TRUE(ready(next));
  stop(next);
  EXPECT_FALSE(exists(journal_));
  EXPECT_FALSE(exists(aside_));
}

// The power calls abort under Wine unless a scheme was had first: a journal with power settings
// must be taken up without them.
TEST_F(AgentJournal, AJournalWithPowerSettingsIsTakenUpWhereNoSchemeCanBeHad) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  write_text(journal_, R"({"beep":true,"mute":{"endpoint":"{0.0.0.00000000}.{x}","muted":false},)"
                       R"("power":{"scheme":"{381B4222-F694-41F0-9685-FF5BB260DF2E}","settings":[)"
                       R"({"ac":3,"dc":1,"setting":"{7648EFA3-DD9C-4E3E-B566-50F929386280}"}]}})");
  AgentProcess agent;
  ASSERT_TRUE(ready(agent));
  EXPECT_FALSE(exists(aside_));
  stop(agent);
  EXPECT_FALSE(exists(journal_));
}

// Another program has the journal open without delete sharing, so it can be read but neither
// removed nor replaced: the put-back's removal and then the beep's journal are tried again and
// fail, so the agent ends before it changes the beep, and says nothing on its output. Once the
// file is free the next agent takes it up.
TEST_F(AgentJournal, AJournalThatCannotBeReplacedRefusesTheLockUntilItCanBe) {
  {
    AgentProcess first;
    ASSERT_TRUE(ready(first));
    first.kill();
  }
  const std::string text = read_text(journal_);
  {
    const Handle held(CreateFileW(journal_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    expect_refused_start();
  }
  EXPECT_EQ(read_text(journal_), text);
  EXPECT_EQ(names_in(folder_, L"settings-journal.json.tmp*"), std::vector<std::wstring>{});
  AgentProcess next;
  ASSERT_TRUE(ready(next));
  stop(next);
  EXPECT_FALSE(exists(journal_));
}

// What may be at the journal's files' names that is no file of theirs: each start after it
// locks and stops cleanly, a directory at the journal's name set aside (with what is in it), one
// at the lock file's name removed.
TEST_F(AgentJournal, ADirectoryAtTheJournalsOrTheLockFilesNameStopsNoLock) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(journal_.c_str(), nullptr));
  write_text(journal_ + L"\\inside", "kept");
  const std::wstring lock_file = folder_ + L"\\settings-journal.lock";
  ASSERT_TRUE(CreateDirectoryW(lock_file.c_str(), nullptr));
  for (int start = 0; start < 2; ++start) {
    AgentProcess agent;
    ASSERT_TRUE(ready(agent));
    stop(agent);
    EXPECT_FALSE(exists(journal_));
  }
  EXPECT_EQ(read_text(aside_ + L"\\inside"), "kept");
  DeleteFileW((aside_ + L"\\inside").c_str());
  RemoveDirectoryW(aside_.c_str());
}

// Another program (a scanner, a backup tool) has the lock file open: a start is refused after
// its wait, with nothing changed, and the next start once it is closed locks.
TEST_F(AgentJournal, ALockFileAnotherProgramHasOpenRefusesTheStartUntilItIsClosed) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  const std::wstring lock_file = folder_ + L"\\settings-journal.lock";
  {
    const Handle held(CreateFileW(lock_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    expect_refused_start();
    EXPECT_FALSE(exists(journal_));
  }
  AgentProcess next;
  ASSERT_TRUE(ready(next));
  stop(next);
}

// Another program holds the journal open without read sharing, as a virus scanner may hold a new
// file: the start is refused while it does, the journal stays as it was, and once it is free the
// next agent takes it up.
TEST_F(AgentJournal, AJournalAnotherProgramHoldsIsKeptAndTakenUpOnceItIsFree) {
  {
    AgentProcess first;
    ASSERT_TRUE(ready(first));
    first.kill();
  }
  const std::string text = read_text(journal_);
  ASSERT_FALSE(text.empty());
  {
    const Handle held(CreateFileW(journal_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    expect_refused_start();
  }
  EXPECT_EQ(read_text(journal_), text);
  EXPECT_FALSE(exists(aside_));
  AgentProcess next;
  ASSERT_TRUE(ready(next));
  stop(next);
  EXPECT_FALSE(exists(journal_));
  EXPECT_FALSE(exists(aside_));
}

std::uint64_t creation_time(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(process, &created, &exited, &kernel, &user);
  return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// A lock file held open (with read sharing, as an agent holds it) under a record that names a
// running diagnostic agent as its holder and this test, under a start time it never had, as the
// holder's parent: the holder looks orphaned. The start ends it when the record's start time is
// its own, and never when it is not (its id then belongs to some other process); either way the
// hold is this test's, so the start is refused once its wait is over.
TEST_F(AgentJournal, AHolderWhoseParentIsGoneIsEndedOnlyWhenItsStartTimeIsTheRecordedOne) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  const std::wstring lock_file = folder_ + L"\\settings-journal.lock";
  for (const bool own_start_time : {true, false}) {
    SCOPED_TRACE(own_start_time ? "its own start time" : "another start time");
    SetEnvironmentVariableW(L"SPARVEL_DIAG", L"1");
    AgentProcess holder;
    SetEnvironmentVariableW(L"SPARVEL_DIAG", nullptr);
    ASSERT_TRUE(ready(holder));
    const std::uint64_t started = creation_time(holder.process()) + (own_start_time ? 0 : 1);
    const std::string record =
        "{\"holder\":{\"pid\":" + std::to_string(GetProcessId(holder.process())) +
        ",\"started\":" + std::to_string(started) +
        "},\"parent\":{\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"started\":1}}";
    {
      const Handle held(CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
      ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(held.get(), record.data(), static_cast<DWORD>(record.size()), &written,
                            nullptr));
      SetEndOfFile(held.get());
      expect_refused_start();
    }
    if (own_start_time) {
      EXPECT_EQ(holder.wait_exit(), std::optional<DWORD>(102));
    } else {
      EXPECT_EQ(WaitForSingleObject(holder.process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
      stop(holder);
    }
  }
  EXPECT_FALSE(exists(journal_));
}

// Text that is no journal, and a journal made larger than any journal by blanks after it: each is
// moved aside under the next number, the earlier one kept.
TEST_F(AgentJournal, AJournalThatIsNoJournalOrTooLargeIsMovedAsideUntouched) {
  CreateDirectoryW(folder_.c_str(), nullptr);
  const std::string unusable[] = {"{\"beep\":", "{\"beep\":true}" + std::string(64 * 1024, ' ')};
  const std::wstring second_aside = folder_ + L"\\settings-journal.unusable.2.json";
  for (const std::string& text : unusable) {
    write_text(journal_, text);
    AgentProcess agent;
    ASSERT_TRUE(ready(agent));
    stop(agent);
    EXPECT_FALSE(exists(journal_));
  }
  EXPECT_EQ(read_text(aside_), unusable[0]);
  EXPECT_EQ(read_text(second_aside), unusable[1]);
  DeleteFileW(second_aside.c_str());
}

}  // namespace
