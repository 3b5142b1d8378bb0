// The agent's settings journal on Windows: "settings-journal.json" in "Sparvel" under the user's
// local application data known folder. A new journal is written to a temporary file, flushed to
// the disk and moved over the old one in one step, so a power loss leaves one whole journal.
#include "agent/os.h"  // first: it names constants that <windows.h> defines as macros

#include <windows.h>

#include <shlobj.h>

#include <memory>

#include "common/fatal.h"
#include "common/wide_string.h"

namespace os {
namespace {

// FOLDERID_LocalAppData, by its published value.
constexpr GUID kLocalAppDataFolder{
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
constexpr wchar_t kFolderName[] = L"\\Sparvel";
constexpr wchar_t kJournalName[] = L"\\settings-journal.json";
constexpr wchar_t kTemporaryName[] = L"\\settings-journal.json.tmp";
constexpr wchar_t kHoldName[] = L"\\settings-journal.lock";

struct TaskMemoryFree {
  void operator()(wchar_t* memory) const noexcept { CoTaskMemFree(memory); }
};

struct HandleClose {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using File = std::unique_ptr<void, HandleClose>;

struct SearchClose {
  void operator()(HANDLE search) const noexcept { FindClose(search); }
};
using Search = std::unique_ptr<void, SearchClose>;

// Our folder, or empty when the known folder cannot be had.
std::wstring folder() {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(kLocalAppDataFolder, 0, nullptr, &raw);
  const std::unique_ptr<wchar_t, TaskMemoryFree> path(raw);
  if (FAILED(result) || !path) return {};
  return std::wstring(path.get()) + kFolderName;
}

std::wstring file_in_folder(const wchar_t* name) {
  const std::wstring dir = folder();
  return dir.empty() ? dir : dir + name;
}

std::string utf8(const std::wstring& text) {
  return common::utf16_to_utf8(std::u16string(text.begin(), text.end())).value_or("?");
}

std::optional<std::wstring> wide(std::string_view text) {
  const std::optional<std::u16string> converted = common::utf8_to_utf16(text);
  if (!converted) return std::nullopt;
  return std::wstring(converted->begin(), converted->end());
}

File open_file(const std::wstring& path, DWORD access, DWORD disposition) {
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return File(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool write_whole(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = text.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(text.size());
    if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

// What failed, on which file, and why; the thread's last error is taken before anything else can
// change it.
std::string failure(const std::string& step, const std::wstring& file) {
  const std::string error = common::last_system_error();
  return step + " " + utf8(file) + ": " + error;
}

std::optional<std::string> write_temporary(const std::wstring& path, std::string_view text) {
  File file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file) return failure("cannot create", path);
  if (!write_whole(file.get(), text) || !FlushFileBuffers(file.get())) {
    std::string error = failure("cannot write", path);
    file.reset();
    DeleteFileW(path.c_str());
    return error;
  }
  return std::nullopt;
}

// Our folder, created when it is not there yet; what failed when it cannot be had.
std::optional<std::string> make_folder(const std::wstring& dir) {
  if (dir.empty()) return std::string("the local application data folder cannot be found");
  if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return failure("cannot create the folder", dir);
  return std::nullopt;
}

// The lock file, open with no sharing while this process has the hold: another agent's open then
// fails with a sharing violation. Windows closes it with the process, however that ends.
File HOLD;

}  // namespace

HoldTry try_take_settings_journal_hold() {
  const std::wstring dir = folder();
  if (auto error = make_folder(dir)) return {HoldTry::Outcome::failed, *error};
  const std::wstring path = dir + kHoldName;
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return {HoldTry::Outcome::held_elsewhere, {}};
    return {HoldTry::Outcome::failed, failure("cannot open", path)};
  }
  HOLD.reset(handle);
  return {HoldTry::Outcome::taken, {}};
}

void release_settings_journal_hold() {
  HOLD.reset();
}

std::string settings_journal_location() {
  const std::wstring path = file_in_folder(kJournalName);
  return path.empty() ? "(no local application data folder)" : utf8(path);
}

JournalFile read_settings_journal(std::size_t limit) {
  const std::wstring path = file_in_folder(kJournalName);
  if (path.empty()) return {};
  File file = open_file(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return {JournalFile::State::unreadable, common::system_error_text(static_cast<int>(error))};
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size))
    return {JournalFile::State::unreadable, common::last_system_error()};
  if (static_cast<unsigned long long>(size.QuadPart) > limit)
    return {JournalFile::State::too_large, {}};
  JournalFile read{JournalFile::State::read, {}};
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
      return {JournalFile::State::unreadable, common::last_system_error()};
    if (got == 0) return read;
    read.text.append(buffer, got);
    // A file that grew since its size was looked at.
    if (read.text.size() > limit) return {JournalFile::State::too_large, {}};
  }
}

std::optional<std::string> write_settings_journal(std::string_view text) {
  const std::wstring dir = folder();
  if (auto error = make_folder(dir)) return error;
  const std::wstring temporary = dir + kTemporaryName;
  if (auto error = write_temporary(temporary, text)) return error;
  const std::wstring journal = dir + kJournalName;
  if (!MoveFileExW(temporary.c_str(), journal.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const std::string error = common::last_system_error();
    DeleteFileW(temporary.c_str());
    return "cannot move " + utf8(temporary) + " to " + utf8(journal) + ": " + error;
  }
  return std::nullopt;
}

void remove_settings_journal() {
  const std::wstring path = file_in_folder(kJournalName);
  if (!path.empty()) DeleteFileW(path.c_str());
}

std::vector<std::string> set_aside_journal_names(std::string_view prefix) {
  std::vector<std::string> names;
  const std::wstring dir = folder();
  const std::optional<std::wstring> pattern = wide(prefix);
  if (dir.empty() || !pattern) return names;
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileW((dir + L"\\" + *pattern + L"*").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return names;
  const Search search(first);
  do {
    names.push_back(utf8(found.cFileName));
  } while (FindNextFileW(search.get(), &found));
  return names;
}

std::optional<std::string> move_settings_journal_aside(std::string_view name) {
  const std::wstring dir = folder();
  const std::optional<std::wstring> file_name = wide(name);
  if (dir.empty() || !file_name) return std::nullopt;
  const std::wstring aside = dir + L"\\" + *file_name;
  // Without MOVEFILE_REPLACE_EXISTING an existing file of that name makes the move fail.
  if (!MoveFileExW((dir + kJournalName).c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
    return std::nullopt;
  return utf8(aside);
}

void remove_set_aside_journal(std::string_view name) {
  const std::wstring dir = folder();
  const std::optional<std::wstring> file_name = wide(name);
  if (!dir.empty() && file_name) DeleteFileW((dir + L"\\" + *file_name).c_str());
}

}  // namespace os
