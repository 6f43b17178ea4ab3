// The machine twin of the Windows program. File names go to the ANSI functions as the bytes they
// are (the system code page); the system's reasons come back as its own message texts.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <new>
#include <vector>

#include "os/Win32ChildProcess.h"
#include "os/Win32OpenFile.h"
#include "os/Win32Owners.h"
#include "os/Win32Reason.h"
#include "os/Win32Restart.h"
#include "os/TestSeams.h"
#include "os/Win32TempPath.h"
#include "os/AnsiFace.h"

namespace os {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

std::string Reason(DWORD error) {
  return win32::SystemReason(error);
}

[[noreturn]] void Raise(const std::string& what, const std::string& path) {
  throw cv::Failure(what + " " + path + ": " + Reason(GetLastError()));
}

DWORD Attributes(const std::string& path) {
  return GetFileAttributesA(path.c_str());
}

}  // namespace

File File::OpenRead(const std::string& path) {
  const HANDLE h = win32::OpenForReading(path.c_str());
  if (h == INVALID_HANDLE_VALUE) Raise("cannot open", path);
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

File File::Create(const std::string& path) {
  const HANDLE h = win32::CreateReplacingPlainFile(path.c_str());
  if (h == INVALID_HANDLE_VALUE) Raise("cannot create", path);
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

File File::CreateNew(const std::string& path) {
  const HANDLE h = win32::CreateNewFile(path.c_str());
  if (h == INVALID_HANDLE_VALUE) {
    if (win32::IsTakenError(GetLastError())) return File();
    Raise("cannot create", path);
  }
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

File File::CreateInFolder(const std::string& folder) {
  // GetTempFileNameA makes the file itself (CREATE_NEW, trying name after name), so no file of
  // the folder is ever taken over; Create then opens the empty plain file it made.
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "~cv", 0, name) == 0) {
    Raise("cannot create a temporary file in", folder);
  }
  return Create(name);
}

std::size_t CharacterSize(std::string_view text, std::size_t at) {
  const bool lead = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[at])) != 0;
  return lead && at + 1 < text.size() ? 2 : 1;
}

bool DecodeText(std::string_view text, std::u32string& characters) {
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

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  // By characters: the last byte of "C:\dm\乗" is 0x5C and no separator under code page 936.
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == ':' ||
                                             FindLastBackslash(folder) == folder.size() - 1);
  const std::string pattern = folder + (separated ? "*" : "\\*");
  std::vector<FolderEntry> entries;
  if (!win32::ListFolder(folder.c_str(), pattern.c_str(), entries,
                         [](const char* name) { return std::string(name); })) {
    Raise("cannot list", folder);
  }
  return entries;
}

void MoveOver(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) {
    SetLastError(ERROR_WRITE_FAULT);
    Raise("cannot move " + from + " over", to);
  }
  if (!win32::MoveOver(from.c_str(), to.c_str())) Raise("cannot move " + from + " over", to);
}

bool RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool RemoveFolder(const std::string& path) {
  return RemoveDirectoryA(path.c_str()) != 0;
}

bool CreateFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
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

bool RemoveLink(const std::string& path) {
  const std::string link = WithoutTrailingSeparators(path);
  const DWORD attributes = Attributes(link);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  // Both remove the reparse point itself: a folder link or junction goes as a folder, a file link
  // as a file.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return RemoveDirectoryA(link.c_str()) != 0;
  return DeleteFileA(link.c_str()) != 0;
}

FolderHold FolderHold::Open(const std::string& folder) {
  // No FILE_SHARE_DELETE: a rename or a deletion of the folder needs delete access, which this
  // handle's sharing refuses to everyone while it is open. FILE_FLAG_OPEN_REPARSE_POINT opens a
  // link itself, so that it is seen and refused instead of followed.
  win32::KernelHandle h(CreateFileA(
      WithoutTrailingSeparators(folder).c_str(),
      FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!win32::Holds(h)) Raise("cannot hold the folder", folder);
  BY_HANDLE_FILE_INFORMATION info;
  // Raise reads the error at once, before the owner closes the handle on the way out.
  if (!GetFileInformationByHandle(h.get(), &info)) Raise("cannot hold the folder", folder);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    SetLastError(ERROR_DIRECTORY);
    Raise("cannot hold the folder", folder);
  }
  return FolderHold(reinterpret_cast<std::intptr_t>(h.release()));
}

void FolderHold::Release() noexcept {
  if (handle_ != kInvalid) CloseHandle(AsHandle(handle_));
  handle_ = kInvalid;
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
  const BOOL created = CreateDirectoryA(path.c_str(), &attributes);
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

std::string TempFolder() {
  char buffer[MAX_PATH];
  return TempFolderFromAnswer(GetTempPathA(MAX_PATH, buffer), buffer);
}

std::string ProgramFolder() {
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return ".\\";
    if (n < buffer.size()) {
      std::string path(buffer.data(), n);
      const std::size_t separator = FindLastBackslash(path);
      return separator == std::string::npos ? ".\\" : path.substr(0, separator + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramFileName() {
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      const std::string path(buffer.data(), n);
      const std::size_t separator = FindLastBackslash(path);
      return separator == std::string::npos ? path : path.substr(separator + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string CurrentFolder() {
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return {};
  std::vector<char> buffer(needed);
  const DWORD n = GetCurrentDirectoryA(needed, buffer.data());
  if (n == 0 || n >= needed) return {};
  return std::string(buffer.data(), n);
}

std::string FullPath(const std::string& path) {
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::vector<char> buffer(needed);
  const DWORD n = GetFullPathNameA(path.c_str(), needed, buffer.data(), nullptr);
  if (n == 0 || n >= needed) return {};
  return std::string(buffer.data(), n);
}

std::string CommandLine() {
  return GetCommandLineA();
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
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    // A vector, not std::wstring: that would link the runtime's whole wide string into setup.exe.
    std::vector<wchar_t> wide(static_cast<std::size_t>(n) + 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
    OutputDebugStringW(wide.data());
  } catch (const std::bad_alloc&) {
    // Nothing to write it with.
  }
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
