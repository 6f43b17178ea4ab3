// The Win32 twin of Utf8Face.h: the wide command line and the wide file API, converted to and from
// UTF-8 at this edge, so that no name passes through the ANSI code page of the machine.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <algorithm>

#include "os/Interrupts.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "os/Win32OpenFile.h"
#include "os/Win32Owners.h"
#include "os/Win32Reason.h"

namespace os::utf8 {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

std::string Utf8(const wchar_t* wide, int length) {
  if (length <= 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, &utf8[0], n, nullptr, nullptr);
  return utf8;
}

std::string Utf8(const std::wstring& wide) {
  return Utf8(wide.data(), static_cast<int>(wide.size()));
}

[[noreturn]] void Raise(const std::string& what, const std::string& path) {
  const DWORD error = GetLastError();
  throw cv::Failure(what + " " + path + ": " + win32::SystemReason(error, CP_UTF8));
}

// MB_ERR_INVALID_CHARS makes a byte sequence that the code page does not define an error.
bool ToWide(const std::string& bytes, UINT codePage, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.assign(static_cast<std::size_t>(n), L'\0');
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, &wide[0], n) == n;
}

void WriteTo(DWORD which, const std::string& utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Wide(utf8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    // A pipe or a file gets UTF-8, as the POSIX twin writes it.
    DWORD written = 0;
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

void CheckCodePage(int codePage) {
  if (codePage <= 0 || !IsValidCodePage(static_cast<UINT>(codePage))) {
    throw cv::Failure("code page " + std::to_string(codePage) + " is not known on this system");
  }
}

bool Encode(const std::string& utf8, int codePage, std::string& bytes) {
  bytes.clear();
  std::wstring wide;
  if (!ToWide(utf8, CP_UTF8, wide)) return false;
  if (wide.empty()) return true;
  const UINT cp = static_cast<UINT>(codePage);
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(cp, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  bytes.assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, wide.data(), size, &bytes[0], n, nullptr, nullptr);
  // A character without a form of its own comes out as a default or a look-alike; only the
  // way back tells, and it works alike for every code page.
  std::wstring back;
  return ToWide(bytes, cp, back) && back == wide;
}

bool Decode(const std::string& bytes, int codePage, std::string& utf8) {
  std::wstring wide;
  if (!ToWide(bytes, static_cast<UINT>(codePage), wide)) return false;
  utf8 = Utf8(wide);
  return true;
}

std::string FoldCase(const std::string& utf8) {
  std::wstring wide = Wide(utf8);
  if (wide.empty()) return {};
  std::wstring upper(wide.size(), L'\0');
  const int n =
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                   &upper[0], static_cast<int>(upper.size()));
  return n > 0 ? Utf8(upper.data(), n) : utf8;
}

File File::OpenRead(const std::string& path) {
  const HANDLE handle = win32::OpenForReading(Wide(path).c_str());
  if (handle == INVALID_HANDLE_VALUE) Raise("cannot open", path);
  return File(reinterpret_cast<std::intptr_t>(handle), path);
}

File File::OpenPlainRead(const std::string& path) {
  // Opening does not wait: a named pipe without a free instance fails at once (ERROR_PIPE_BUSY).
  File file = OpenRead(path);
  win32::RefuseNoPlainFile(reinterpret_cast<HANDLE>(file.handle_), path);
  return file;
}

// Both open with FILE_SHARE_DELETE: an interrupt removes the files being written while other
// threads still hold them open. Windows then deletes each when its last handle closes, which
// ending the process does; without the share, DeleteFileW would fail with a sharing violation.
File File::Create(const std::string& path) {
  const FileMaking making;
  const HANDLE handle = win32::CreateReplacingPlainFile(Wide(path).c_str(), FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) Raise("cannot create", path);
  return File(reinterpret_cast<std::intptr_t>(handle), path);
}

File File::CreateNew(const std::string& path) {
  const FileMaking making;
  const HANDLE handle = win32::CreateNewFile(Wide(path).c_str(), FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) {
    if (win32::IsTakenError(GetLastError())) return File();
    Raise("cannot create", path);
  }
  return File(reinterpret_cast<std::intptr_t>(handle), path);
}

File File::CreateInFolder(const std::string& folder) {
  // GetTempFileNameW makes the file itself (CREATE_NEW, trying name after name), so no file of
  // the folder is ever taken over; Create then opens the empty plain file it made.
  const FileMaking making;
  wchar_t name[MAX_PATH];
  if (GetTempFileNameW(Wide(folder).c_str(), L"~cv", 0, name) == 0) {
    Raise("cannot create a temporary file in", folder);
  }
  return Create(Utf8(name));
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (!win32::ListFolder(Wide(folder).c_str(), Wide(Join(folder, "*")).c_str(), entries,
                         [](const wchar_t* name) { return Utf8(name); })) {
    Raise("cannot list", folder);
  }
  return entries;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) {
  // A link's own attributes: the call does not follow the last part of the path.
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolder(const std::string& path) {
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) Raise("cannot create the folder", path);
  return false;
}

void MoveOver(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) {
    SetLastError(ERROR_WRITE_FAULT);
    Raise("cannot move " + from + " over", to);
  }
  if (!win32::MoveOver(Wide(from).c_str(), Wide(to).c_str())) {
    Raise("cannot move " + from + " over", to);
  }
}

bool MoveNew(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) {
    SetLastError(ERROR_WRITE_FAULT);
    Raise("cannot rename " + from + " to", to);
  }
  // Without MOVEFILE_REPLACE_EXISTING the call refuses a name that anything holds.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0)) return true;
  if (win32::IsTakenError(GetLastError())) return false;
  Raise("cannot rename " + from + " to", to);
}

void FlushFolder(const std::string&) {
  // NTFS journals its folder records; the renames were written through.
}

bool RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) != 0;
}

bool RemoveFolder(const std::string& path) {
  return RemoveDirectoryW(Wide(path).c_str()) != 0;
}

bool SameFolder(const std::string& a, const std::string& b) {
  const auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    const win32::KernelHandle handle(
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return win32::Holds(handle) && GetFileInformationByHandle(handle.get(), &info) != 0;
  };
  BY_HANDLE_FILE_INFORMATION infoA;
  BY_HANDLE_FILE_INFORMATION infoB;
  return identify(a, infoA) && identify(b, infoB) &&
         infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
         infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

unsigned ProcessId() {
  return static_cast<unsigned>(GetCurrentProcessId());
}

bool StderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteOut(const std::string& utf8) {
  WriteTo(STD_OUTPUT_HANDLE, utf8);
}

void WriteErr(const std::string& utf8) {
  WriteTo(STD_ERROR_HANDLE, utf8);
}

namespace {

// The exit status for a console control event, 0 for one left to the next handler.
int InterruptStatus(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return 130;
    // The console goes away: a hang-up. Windows ends the process once the handler returns (or
    // after some seconds); EndOnInterrupt ends it first. Logoff and shutdown reach only services,
    // but mean the same.
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return 129;
    default:
      return 0;
  }
}

// Windows runs it on a thread it starts for the event, so it may do what any thread does.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int status = InterruptStatus(event);
  if (status == 0) return FALSE;
  EndOnInterrupt(status);
  return TRUE;
}

}  // namespace

void HandleInterrupts() {
  // A process started with Ctrl-C ignored (CREATE_NEW_PROCESS_GROUP) keeps ignoring it: the
  // handler list is added to, the inherited flag left as it is.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndProcessNow(int status) {
  // Not ExitProcess: that runs the libraries' detach code while the other threads were stopped
  // wherever they stood, perhaps holding a lock it needs.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  // Not reached: TerminateProcess of the calling process does not return. ExitProcess says so to
  // the compiler.
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace os::utf8

namespace os {

int InterruptForTests(unsigned long event) {
  const int status = utf8::InterruptStatus(static_cast<DWORD>(event));
  if (status == 0) return 0;
  return utf8::EndOnInterrupt(status);
}

}  // namespace os
