// The machine twin of the Windows program. File names go to the ANSI functions as the bytes they
// are (the system code page), or with UTF-8 names to the wide functions as UTF-16 (Win32Names.h);
// the system's reasons come back as its own message texts, in the face's code page.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <new>
#include <vector>

#include "os/AnsiFace.h"
#include "os/AnsiTextUtf8.h"
#include "os/TestSeams.h"
#include "os/Win32ChildProcess.h"
#include "os/Win32Names.h"
#include "os/Win32OpenFile.h"
#include "os/Win32Owners.h"
#include "os/Win32Reason.h"
#include "os/Win32Restart.h"
#include "os/Win32TempPath.h"

namespace os {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

std::string Reason(DWORD error) {
  return win32::SystemReason(error, win32::NamesCodePage());
}

[[noreturn]] void Raise(const std::string& what, const std::string& path) {
  throw cv::Failure(what + " " + path + ": " + Reason(GetLastError()));
}

DWORD Attributes(const std::string& path) {
  return win32::OnPath(path, [](auto p) { return win32::AttributesOf(p); });
}

// The face's form of a name the wide functions gave.
std::string FromWide(const wchar_t* wide) {
  return win32::Utf8FromWide(wide, std::char_traits<wchar_t>::length(wide));
}

}  // namespace

File File::OpenRead(const std::string& path) {
  const HANDLE h = win32::OnPath(path, [](auto p) { return win32::OpenForReading(p); });
  if (h == INVALID_HANDLE_VALUE) Raise("cannot open", path);
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

File File::OpenPlainRead(const std::string& path) {
  // Opening does not wait: a named pipe without a free instance fails at once (ERROR_PIPE_BUSY).
  File file = OpenRead(path);
  win32::RefuseNoPlainFile(reinterpret_cast<HANDLE>(file.handle_), path);
  return file;
}

File File::Create(const std::string& path) {
  const HANDLE h = win32::OnPath(path, [](auto p) { return win32::CreateReplacingPlainFile(p); });
  if (h == INVALID_HANDLE_VALUE) Raise("cannot create", path);
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

File File::CreateNew(const std::string& path) {
  const HANDLE h = win32::OnPath(path, [](auto p) { return win32::CreateNewFile(p); });
  if (h == INVALID_HANDLE_VALUE) {
    if (win32::IsTakenError(GetLastError())) return File();
    Raise("cannot create", path);
  }
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

File File::CreateInFolder(const std::string& folder) {
  // GetTempFileNameA makes the file itself (CREATE_NEW, trying name after name), so no file of
  // the folder is ever taken over; Create then opens the empty plain file it made.
  if (Utf8Names()) {
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(win32::WideFromUtf8(folder).data(), L"~cv", 0, name) == 0) {
      Raise("cannot create a temporary file in", folder);
    }
    return Create(FromWide(name));
  }
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "~cv", 0, name) == 0) {
    Raise("cannot create a temporary file in", folder);
  }
  return Create(name);
}

std::size_t CharacterSize(std::string_view text, std::size_t at) {
  if (Utf8Names()) return Utf8CharacterSize(text, at);
  const bool lead = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[at])) != 0;
  return lead && at + 1 < text.size() ? 2 : 1;
}

bool DecodeText(std::string_view text, std::u32string& characters) {
  if (Utf8Names()) return DecodeUtf8Text(text, characters);
  characters.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  // MB_ERR_INVALID_CHARS: a byte sequence the code page does not know fails instead of turning
  // into a default character.
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n) != n) {
    return false;
  }
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(wide[i]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        characters += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    characters += unit;
  }
  return true;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // No access to the data, so no other open of the file can refuse this one by its sharing;
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder as well.
  const win32::KernelHandle h(win32::OnPath(path, [](auto p) {
    return win32::CreateFileOf(p, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  }));
  if (!win32::Holds(h)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    Raise("cannot identify", path);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) Raise("cannot identify", path);
  FileIdentity identity;
  identity.Volume = info.dwVolumeSerialNumber;
  identity.Index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return identity;
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  // By characters: the last byte of "C:\dm\乗" is 0x5C and no separator under code page 936.
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == ':' ||
                                             FindLastBackslash(folder) == folder.size() - 1);
  const std::string pattern = folder + (separated ? "*" : "\\*");
  std::vector<FolderEntry> entries;
  bool listed;
  if (Utf8Names()) {
    listed = win32::ListFolder(win32::WideFromUtf8(folder).data(),
                               win32::WideFromUtf8(pattern).data(), entries, &FromWide);
  } else {
    listed = win32::ListFolder(folder.c_str(), pattern.c_str(), entries,
                               [](const char* name) { return std::string(name); });
  }
  if (!listed) Raise("cannot list", folder);
  return entries;
}

void MoveOver(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) {
    SetLastError(ERROR_WRITE_FAULT);
    Raise("cannot move " + from + " over", to);
  }
  const bool moved = Utf8Names() ? win32::MoveOver(win32::WideFromUtf8(from).data(),
                                                   win32::WideFromUtf8(to).data())
                                 : win32::MoveOver(from.c_str(), to.c_str());
  if (!moved) Raise("cannot move " + from + " over", to);
}

bool RemoveFile(const std::string& path) {
  return win32::OnPath(path, [](auto p) { return win32::DeleteFileOf(p); }) != 0;
}

bool RemoveFolder(const std::string& path) {
  return win32::OnPath(path, [](auto p) { return win32::RemoveDirectoryOf(p); }) != 0;
}

bool CreateFolder(const std::string& path) {
  if (win32::OnPath(path, [](auto p) { return win32::CreateDirectoryOf(p, nullptr); })) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) Raise("cannot create the folder", path);
  return false;
}

namespace {

// The path without trailing separators, so that the link itself is looked at; a drive's root
// keeps its own.
std::string WithoutTrailingSeparators(std::string path) {
  // By characters: the last byte of "C:\\dm\\乗" is 0x5C and no separator under code page 936.
  while (path.size() > 3 && (path.back() == '/' || FindLastBackslash(path) == path.size() - 1)) {
    path.pop_back();
  }
  return path;
}

}  // namespace

bool IsLink(const std::string& path) {
  const DWORD attributes = Attributes(WithoutTrailingSeparators(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

// Deletion by name deletes what the system opens under that name. Windows opens a link itself
// when asked to (FILE_FLAG_OPEN_REPARSE_POINT); Wine 8 opens a Unix symbolic link as its target
// whatever it is asked, shows no reparse point through the handle, and DeleteFileA and
// RemoveDirectoryA there remove the target. So an entry is opened once, looked at through that
// handle, and deleted through the same handle (SetFileInformationByHandle, Windows Vista and
// later): what is deleted is what was looked at. The sharing is DeleteFileA's, so that a file in
// use stays as it does there.
win32::KernelHandle OpenForDeletion(const std::string& path) {
  return win32::KernelHandle(win32::OnPath(path, [](auto p) {
    return win32::CreateFileOf(p, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  }));
}

// The attributes of what the handle reaches; INVALID_FILE_ATTRIBUTES when they cannot be read.
DWORD HandleAttributes(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return tag.FileAttributes;
}

// Marks what the handle reaches for deletion, done when the handle closes. A read-only file is
// refused, as DeleteFileA refuses it.
bool DeleteThroughHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// The path the system knows the handle's file by, all links resolved; empty when it cannot tell.
std::vector<wchar_t> FinalPath(HANDLE handle) {
  std::vector<wchar_t> path(MAX_PATH);
  while (true) {
    const DWORD n =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);
  }
}

// False when the entry's handle reaches another file than the entry called name in the held
// folder: under Wine, the target of a Unix link, which the handle's attributes do not tell. Where
// the system cannot name the two (a volume without a drive letter), the handle's attributes have
// decided, as on Windows they can.
bool ReachesTheEntry(HANDLE entry, HANDLE folder, const std::string& name) {
  const std::vector<wchar_t> reached = FinalPath(entry);
  std::vector<wchar_t> expected = FinalPath(folder);
  if (reached.empty() || expected.empty()) return true;
  const int size = static_cast<int>(name.size());
  const UINT codePage = win32::NamesCodePage();
  const int n = MultiByteToWideChar(codePage, 0, name.data(), size, nullptr, 0);
  if (n <= 0) return false;
  if (expected.back() != L'\\') expected.push_back(L'\\');
  const std::size_t start = expected.size();
  expected.resize(start + static_cast<std::size_t>(n));
  MultiByteToWideChar(codePage, 0, name.data(), size, expected.data() + start, n);
  return CompareStringOrdinal(reached.data(), static_cast<int>(reached.size()), expected.data(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool RemoveLink(const std::string& path) {
  const win32::KernelHandle link = OpenForDeletion(WithoutTrailingSeparators(path));
  if (!win32::Holds(link)) return false;
  // A folder link or junction goes as a folder, a file link as a file: either way the reparse
  // point itself, which only the handle can tell under Wine.
  const DWORD attributes = HandleAttributes(link.get());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  return DeleteThroughHandle(link.get());
}

FolderHold FolderHold::Open(const std::string& folder) {
  // No FILE_SHARE_DELETE: a rename or a deletion of the folder needs delete access, which this
  // handle's sharing refuses to everyone while it is open. FILE_FLAG_OPEN_REPARSE_POINT opens a
  // link itself, so that it is seen and refused instead of followed.
  win32::KernelHandle h(win32::OnPath(WithoutTrailingSeparators(folder), [](auto p) {
    return win32::CreateFileOf(p, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  }));
  if (!win32::Holds(h)) Raise("cannot hold the folder", folder);
  BY_HANDLE_FILE_INFORMATION info;
  // Raise reads the error at once, before the owner closes the handle on the way out.
  if (!GetFileInformationByHandle(h.get(), &info)) Raise("cannot hold the folder", folder);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    SetLastError(ERROR_DIRECTORY);
    Raise("cannot hold the folder", folder);
  }
  return FolderHold(reinterpret_cast<std::intptr_t>(h.release()),
                    WithoutTrailingSeparators(folder));
}

void FolderHold::Release() noexcept {
  if (handle_ != kInvalid) CloseHandle(AsHandle(handle_));
  handle_ = kInvalid;
}

bool FolderHold::RemoveEntry(const std::string& name) const {
  if (handle_ == kInvalid || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos || FindLastBackslash(name) != std::string::npos) {
    return false;
  }
  const bool rooted = !folder_.empty() && FindLastBackslash(folder_) == folder_.size() - 1;
  const win32::KernelHandle entry = OpenForDeletion(folder_ + (rooted ? "" : "\\") + name);
  if (!win32::Holds(entry)) return false;
  const DWORD attributes = HandleAttributes(entry.get());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A reparse point seen through the handle is the entry itself, a folder link or junction as
  // much as a file link: the flag kept the system from following it. A subfolder stays.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return DeleteThroughHandle(entry.get());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return ReachesTheEntry(entry.get(), AsHandle(handle_), name) && DeleteThroughHandle(entry.get());
}

namespace {

bool RunsElevated() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  const win32::KernelHandle token(opened);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

}  // namespace

bool CreatePrivateFolder(const std::string& path) {
  if (!RunsElevated()) return CreateFolder(path);
  // Protected (P): nothing inherited from the user's temporary folder; full access for SYSTEM
  // and the administrators, passed on to files (OI) and folders (CI) made inside.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr)) {
    Raise("cannot create the folder", path);
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  const BOOL created = win32::OnPath(
      path, [&attributes](auto p) { return win32::CreateDirectoryOf(p, &attributes); });
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (created) return true;
  if (error != ERROR_ALREADY_EXISTS) {
    SetLastError(error);
    Raise("cannot create the folder", path);
  }
  return false;
}

std::string TempFolderFromAnswer(unsigned long result, const char* buffer) {
  if (result == 0 || result > MAX_PATH) return {};
  std::string folder(buffer, result);
  if (FindLastBackslash(folder) != folder.size() - 1) folder += '\\';
  return folder;
}

namespace {

// text in codePage, or false when a character of it has no form there of its own: no default
// character and no best fit ("ł" as "l") stands in.
bool InCodePage(const wchar_t* text, UINT codePage, std::string& converted) {
  BOOL defaulted = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr,
                                    &defaulted);
  if (n <= 0 || defaulted) return false;
  std::vector<char> bytes(static_cast<std::size_t>(n));
  if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, -1, bytes.data(), n, nullptr,
                          &defaulted) != n ||
      defaulted) {
    return false;
  }
  converted.assign(bytes.data(), static_cast<std::size_t>(n - 1));
  return true;
}

}  // namespace

std::string TempFolderInCodePage(const std::string& ansi, const wchar_t* wide, UINT codePage,
                                 ShortPathCall shortPath) {
  std::string converted;
  // A UTF-8 code page takes no flags and every character: GetTempPathA's answer is whole then.
  if (codePage == CP_UTF8 || InCodePage(wide, codePage, converted)) return ansi;
  wchar_t shortForm[MAX_PATH + 1];
  const DWORD n = shortPath(wide, shortForm, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH || !InCodePage(shortForm, codePage, converted) || converted.empty() ||
      converted.size() >= MAX_PATH) {
    return ansi;
  }
  if (FindLastBackslash(converted) != converted.size() - 1) converted += '\\';
  return converted;
}

std::string TempFolder() {
  if (Utf8Names()) {
    // Every character has its UTF-8 form: no short name is needed to reach the folder.
    wchar_t wide[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, wide);
    if (n == 0 || n > MAX_PATH) return {};
    std::string folder = win32::Utf8FromWide(wide, n);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
  }
  char buffer[MAX_PATH];
  std::string ansi = TempFolderFromAnswer(GetTempPathA(MAX_PATH, buffer), buffer);
  if (ansi.empty()) return ansi;
  wchar_t wide[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, wide);
  if (n == 0 || n > MAX_PATH) return ansi;
  return TempFolderInCodePage(ansi, wide, GetACP(), &GetShortPathNameW);
}

namespace {

// The running program's path, as GetModuleFileName gives it in the face's code page; empty when
// the system cannot tell.
std::string ProgramPath() {
  if (Utf8Names()) {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return win32::Utf8FromWide(buffer.data(), n);
      buffer.resize(buffer.size() * 2);
    }
  }
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// What a Get...W call that fills a buffer of a size it answers gave, as UTF-8; empty when it
// failed. call(size, buffer) returns what the system returned.
template <typename Call>
std::string WideAnswer(Call call) {
  const DWORD needed = call(0, nullptr);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed);
  const DWORD n = call(needed, buffer.data());
  if (n == 0 || n >= needed) return {};
  return win32::Utf8FromWide(buffer.data(), n);
}

}  // namespace

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  const std::size_t separator = FindLastBackslash(path);
  return separator == std::string::npos ? ".\\" : path.substr(0, separator + 1);
}

std::string ProgramFileName() {
  const std::string path = ProgramPath();
  const std::size_t separator = FindLastBackslash(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string CurrentFolder() {
  if (Utf8Names()) {
    return WideAnswer(
        [](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
  }
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return {};
  std::vector<char> buffer(needed);
  const DWORD n = GetCurrentDirectoryA(needed, buffer.data());
  if (n == 0 || n >= needed) return {};
  return std::string(buffer.data(), n);
}

std::string FullPath(const std::string& path) {
  if (Utf8Names()) {
    const std::vector<wchar_t> wide = win32::WideFromUtf8(path);
    return WideAnswer([&wide](DWORD size, wchar_t* buffer) {
      return GetFullPathNameW(wide.data(), size, buffer, nullptr);
    });
  }
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::vector<char> buffer(needed);
  const DWORD n = GetFullPathNameA(path.c_str(), needed, buffer.data(), nullptr);
  if (n == 0 || n >= needed) return {};
  return std::string(buffer.data(), n);
}

std::string CommandLine() {
  return Utf8Names() ? FromWide(GetCommandLineW()) : std::string(GetCommandLineA());
}

std::int32_t RunAndWait(const std::string& commandLine, int showMode, std::string* startFailure,
                        const std::function<void()>& afterStart) {
  return win32::RunAndWait(win32::SystemChildProcessCalls(), commandLine, showMode, startFailure,
                           afterStart);
}

void RequestRestart() {
  const std::string failure = win32::RequestRestart(win32::SystemRestartCalls());
  if (!failure.empty()) WriteDebugText("cannot request a restart: " + failure);
}

void WriteDebugText(const std::string& text) {
  try {
    const int size = static_cast<int>(text.size());
    const UINT codePage = win32::NamesCodePage();
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    // A vector, not std::wstring: that would link the runtime's whole wide string into setup.exe.
    std::vector<wchar_t> wide(static_cast<std::size_t>(n) + 1, L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    OutputDebugStringW(wide.data());
  } catch (const std::bad_alloc&) {
    // Nothing to write it with.
  }
}

bool CodePageToUtf8(std::string_view bytes, std::uint32_t codePage, std::string& utf8) {
  utf8.clear();
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  const auto page = static_cast<UINT>(codePage);
  // MB_ERR_INVALID_CHARS: bytes the code page does not define fail instead of turning into a
  // default character, which would give two names one spelling.
  const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n) != n) {
    return false;
  }
  // A character outside the Basic Multilingual Plane would be a pair; a lone half has no UTF-8.
  const int m = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), n, nullptr, 0,
                                    nullptr, nullptr);
  if (m <= 0) return false;
  utf8.assign(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), n, &utf8[0], m, nullptr, nullptr);
  return true;
}

std::u16string ExpandEnvironment(const std::u16string& text) {
  std::vector<wchar_t> in(text.begin(), text.end());
  in.push_back(L'\0');
  const DWORD n = ExpandEnvironmentStringsW(in.data(), nullptr, 0);
  if (n == 0) return std::u16string();
  std::vector<wchar_t> out(n, L'\0');
  // The value may change between the calls: a result that no longer fits is no result.
  const DWORD written = ExpandEnvironmentStringsW(in.data(), out.data(), n);
  if (written == 0 || written > n) return std::u16string();
  return std::u16string(out.begin(), out.begin() + (written - 1));
}

bool AppendToFile(const std::u16string& path, const std::string& bytes) {
  std::vector<wchar_t> name(path.begin(), path.end());
  name.push_back(L'\0');
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file, even when
  // another process appends to it at the same time.
  const win32::KernelHandle file(CreateFileW(name.data(), FILE_APPEND_DATA,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!win32::Holds(file)) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) !=
             0 &&
         written == bytes.size();
}

namespace io {

std::size_t ReadOnce(std::intptr_t handle, const std::string& path, void* buffer,
                     std::size_t count) {
  DWORD n = 0;
  if (!ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(count), &n, nullptr)) {
    throw cv::ReadFailure("cannot read " + path + ": " + Reason(GetLastError()));
  }
  return n;
}

std::size_t WriteOnce(std::intptr_t handle, const std::string& path, const void* buffer,
                      std::size_t count) {
  DWORD n = 0;
  if (!WriteFile(AsHandle(handle), buffer, static_cast<DWORD>(count), &n, nullptr)) {
    Raise("cannot write", path);
  }
  if (n == 0) RaiseDiskFull(path);
  return n;
}

void RaiseDiskFull(const std::string& path) {
  SetLastError(ERROR_DISK_FULL);
  Raise("cannot write", path);
}

void Close(std::intptr_t handle, const std::string& path) {
  if (!CloseHandle(AsHandle(handle))) Raise("cannot close", path);
}

void CloseSilently(std::intptr_t handle) noexcept {
  CloseHandle(AsHandle(handle));
}

void Seek(std::intptr_t handle, const std::string& path, std::int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(AsHandle(handle), to, nullptr, FILE_BEGIN)) Raise("cannot seek in", path);
}

void Skip(std::intptr_t handle, const std::string& path, std::int64_t delta) {
  LARGE_INTEGER by;
  by.QuadPart = delta;
  if (!SetFilePointerEx(AsHandle(handle), by, nullptr, FILE_CURRENT)) Raise("cannot seek in", path);
}

void Flush(std::intptr_t handle, const std::string& path) {
  if (!FlushFileBuffers(AsHandle(handle))) Raise("cannot flush", path);
}

std::int64_t Size(std::intptr_t handle, const std::string& path) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle), &size)) Raise("cannot measure", path);
  return size.QuadPart;
}

}  // namespace io

}  // namespace os
