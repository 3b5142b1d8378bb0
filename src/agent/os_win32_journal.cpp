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

// Never through a reparse point (a symbolic link or a junction planted in the folder): one is
// opened itself, and is then no regular file.
File open_file(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return File(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

constexpr DWORD kNotRegular =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// Whether an open file is a plain file on a disk.
bool is_regular(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & kNotRegular) == 0;
}

// Whether something that is no regular file is at path (a directory cannot be opened as a file).
bool not_regular_at(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotRegular) != 0;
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

// A scanner, an indexer or a backup tool may have a file open for a moment: a move or a delete
// that fails for that is tried again as a read is, 10 times 100 ms apart.
constexpr int kRetries = 10;
constexpr DWORD kRetryPauseMs = 100;

bool passing_failure(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

template <class Step>
bool with_retries(const Step& step) {
  for (int tried = 0;; ++tried) {
    if (step()) return true;
    const DWORD error = GetLastError();
    if (tried == kRetries || !passing_failure(error)) {
      SetLastError(error);
      return false;
    }
    Sleep(kRetryPauseMs);
  }
}

bool delete_file(const std::wstring& path) {
  return with_retries([&] { return DeleteFileW(path.c_str()) != 0; });
}

// Removes what is at path: a file, a reparse point (the link itself, never what it points at), or
// an empty directory.
bool remove_any(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return with_retries([&] { return RemoveDirectoryW(path.c_str()) != 0; });
  return delete_file(path);
}

void report(const std::string& message) {
  common::write_fatal_message("sparvel-hook: " + message);
}

// A name beside the journal that no other writer picks: this process, a count and the time.
std::wstring temporary_name(const std::wstring& dir) {
  static LONG count = 0;
  return dir + kTemporaryName + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
         std::to_wstring(InterlockedIncrement(&count)) + L"." + std::to_wstring(GetTickCount64());
}

// Written to a new file (CREATE_NEW: never one that is there, a link least of all); the name it
// got is left in path.
std::optional<std::string> write_temporary(const std::wstring& dir, std::wstring& path,
                                           std::string_view text) {
  constexpr int kNames = 16;
  File file;
  for (int tried = 0; tried < kNames && !file; ++tried) {
    path = temporary_name(dir);
    file = open_file(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file) return failure("cannot create", path);
  if (!write_whole(file.get(), text) || !FlushFileBuffers(file.get())) {
    std::string error = failure("cannot write", path);
    file.reset();
    delete_file(path);
    return error;
  }
  return std::nullopt;
}

// Our folder, created when it is not there yet; what failed when it cannot be had. One that is
// there must be a directory of its own: a reparse point in its place (a junction or a link to
// somewhere else) is refused.
std::optional<std::string> make_folder(const std::wstring& dir) {
  if (dir.empty()) return std::string("the local application data folder cannot be found");
  if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return failure("cannot create the folder", dir);
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failure("cannot look at the folder", dir);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return "the folder " + utf8(dir) + " is a reparse point (a link), not a folder of its own";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return "the folder " + utf8(dir) + " is not a directory";
  return std::nullopt;
}

// The lock file, open while this process has the hold, shared for reading only: another agent's
// open (which shares nothing) then fails with a sharing violation, while the holder's record in
// it can still be read. No delete sharing, so its name cannot be taken away during a lock.
// Windows closes it with the process, however that ends.
File HOLD;

bool write_record(HANDLE file, std::string_view record) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && write_whole(file, record) &&
         SetEndOfFile(file);
}

HoldTry try_hold(std::string_view record) {
  const std::wstring dir = folder();
  if (auto error = make_folder(dir)) return {HoldTry::Outcome::failed, *error};
  const std::wstring path = dir + kHoldName;
  // A directory or a reparse point at the lock file's name is no lock file: it is removed and
  // the file opened again, once.
  for (int tried = 0; tried < 2; ++tried) {
    File file = open_file(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    if (!file && GetLastError() == ERROR_SHARING_VIOLATION)
      return {HoldTry::Outcome::held_elsewhere, {}};
    if (file && is_regular(file.get())) {
      HOLD = std::move(file);
      if (!write_record(HOLD.get(), record))
        return {HoldTry::Outcome::taken, failure("cannot write", path)};
      return {HoldTry::Outcome::taken, {}};
    }
    const bool planted = file ? true : not_regular_at(path);
    if (!planted) return {HoldTry::Outcome::failed, failure("cannot open", path)};
    file.reset();
    if (!remove_any(path))
      return {HoldTry::Outcome::failed, failure("cannot remove what is no lock file at", path)};
  }
  return {HoldTry::Outcome::failed, "cannot open " + utf8(path) + ": it is no regular file"};
}

JournalFile read_journal(const std::wstring& path, std::size_t limit) {
  File file = open_file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    if (not_regular_at(path)) return {JournalFile::State::not_regular, {}};
    return {JournalFile::State::unreadable, common::system_error_text(static_cast<int>(error))};
  }
  if (!is_regular(file.get())) return {JournalFile::State::not_regular, {}};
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

// Without MOVEFILE_REPLACE_EXISTING an existing file of that name makes the move fail. A reparse
// point is moved itself, never what it points at.
bool move_in_folder(const std::wstring& dir, const std::wstring& from, std::string_view to) {
  const std::optional<std::wstring> name = wide(to);
  if (dir.empty() || !name) return false;
  return MoveFileExW(from.c_str(), (dir + L"\\" + *name).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

HoldTry try_take_settings_journal_hold(std::string_view holder_record) {
  return try_hold(holder_record);
}

void release_settings_journal_hold() {
  if (HOLD) write_record(HOLD.get(), {});
  HOLD.reset();
}

std::optional<std::string> read_journal_holder() {
  const std::wstring path = file_in_folder(kHoldName);
  if (path.empty()) return std::nullopt;
  File file = open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (!file || !is_regular(file.get())) return std::nullopt;
  constexpr DWORD kRecordLimit = 4096;
  std::string text(kRecordLimit, '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), text.data(), kRecordLimit, &got, nullptr)) return std::nullopt;
  text.resize(got);
  return text;
}

std::string settings_journal_hold_location() {
  const std::wstring path = file_in_folder(kHoldName);
  return path.empty() ? "(no local application data folder)" : utf8(path);
}

std::string settings_journal_location() {
  const std::wstring path = file_in_folder(kJournalName);
  return path.empty() ? "(no local application data folder)" : utf8(path);
}

JournalFile read_settings_journal(std::size_t limit) {
  const std::wstring path = file_in_folder(kJournalName);
  if (path.empty()) return {};
  return read_journal(path, limit);
}

std::optional<std::string> write_settings_journal(std::string_view text) {
  const std::wstring dir = folder();
  if (auto error = make_folder(dir)) return error;
  std::wstring temporary;
  if (auto error = write_temporary(dir, temporary, text)) return error;
  const std::wstring journal = dir + kJournalName;
  if (!with_retries([&] {
        return MoveFileExW(temporary.c_str(), journal.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      })) {
    const std::string error = common::last_system_error();
    delete_file(temporary);
    return "cannot move " + utf8(temporary) + " to " + utf8(journal) + ": " + error;
  }
  return std::nullopt;
}

void remove_settings_journal() {
  const std::wstring path = file_in_folder(kJournalName);
  if (path.empty() || delete_file(path) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
  report(failure("cannot remove the settings journal", path));
}

bool discard_settings_journal() {
  const std::wstring path = file_in_folder(kJournalName);
  if (path.empty()) return false;
  if (remove_any(path)) return true;
  report(failure("cannot remove", path));
  return false;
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
  if (!move_in_folder(dir, dir + kJournalName, name)) return std::nullopt;
  return utf8(dir) + "\\" + std::string(name);
}

bool rename_set_aside_journal(std::string_view from, std::string_view to) {
  const std::wstring dir = folder();
  const std::optional<std::wstring> old_name = wide(from);
  return old_name && move_in_folder(dir, dir + L"\\" + *old_name, to);
}

void remove_set_aside_journal(std::string_view name) {
  const std::wstring dir = folder();
  const std::optional<std::wstring> file_name = wide(name);
  if (dir.empty() || !file_name) return;
  const std::wstring path = dir + L"\\" + *file_name;
  if (!remove_any(path)) report(failure("cannot remove", path));
}

}  // namespace os
