/*
 * Does the Windows work for the sample setup program: reading files, listing its folder with a
 * checksum for each file it can read, converting between UTF-8 and UTF-16, logging, and showing a
 * timed window. Both listings walk a search handle, hand a newly opened file to Checksum and put
 * the outcome into the caller's Report. No state is kept here between calls. Most failures end
 * quietly, as a false result, an "unreadable" line or an early return, so the program carries on.
 */
#include "Machine.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Pads with zeros, so 0x1a2b gives "00001a2b". An unsigned long has 32 bits on Windows, so eight
// digits and the terminator fill the nine bytes exactly.
std::string Hex8(unsigned long value) {
  char text[9];
  std::snprintf(text, sizeof(text), "%08lx", value);
  return text;
}

// Adler-32 as RFC 1950 defines it, through zlib, read in blocks.
bool Checksum(HANDLE opened, unsigned long& sum, unsigned long long& size) {
  // Ownership passes to this function at once, so every return closes the handle. Callers can pass
  // the result of CreateFile unchecked: a failed open ends at the next line as false.
  FileHandle file(opened);
  if (!file.ok()) return false;
  // With a null buffer adler32 returns its starting value, 1, so an empty file is listed with size
  // 0 and sum 00000001.
  sum = adler32(0L, Z_NULL, 0);
  size = 0;
  std::vector<unsigned char> block(65536);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
      return false;
    }
    if (got == 0) return true;
    sum = adler32(sum, block.data(), got);
    size += got;
  }
}

// Search handles must be released with FindClose, not CloseHandle, so FileHandle cannot own them.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

// A failed open leaves bytes untouched, while a read that fails midway leaves the part already
// read, so use bytes only after true.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return false;
  bytes.clear();
  char block[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), block, sizeof(block), &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(block, got);
  }
}

void ListFolder(const std::string& folder, Report& report) {
  WIN32_FIND_DATAA entry;
  FindHandle find(FindFirstFileA((folder + "*").c_str(), &entry));
  if (find.get() == INVALID_HANDLE_VALUE) return;
  // FindFirstFile has already filled entry, so the body runs before the first advance. A continue
  // still reaches FindNextFile in the loop condition.
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      report.Add("dir", name);
      continue;
    }
    unsigned long sum = 0;
    unsigned long long size = 0;
    if (!Checksum(
            CreateFileA((folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            sum, size)) {
      report.Add("unreadable", name);
      continue;
    }
    // The name goes through Escape; the two numbers are plain ASCII.
    report.Add("file", name + "|" + std::to_string(size) + "|" + Hex8(sum));
  } while (FindNextFileA(find.get(), &entry));
}

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // The first call only measures. Passing the length keeps the terminator out of the count, and
  // since the call rejects a length of zero, empty text returned earlier.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

void ListFolderWide(const std::wstring& folder, Report& report) {
  WIN32_FIND_DATAW entry;
  FindHandle find(FindFirstFileW((folder + L"*").c_str(), &entry));
  if (find.get() == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    // Folders are passed over here because ListFolder reports them.
    if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      continue;
    }
    unsigned long sum = 0;
    unsigned long long size = 0;
    if (!Checksum(
            CreateFileW((folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            sum, size)) {
      report.Add("wunreadable", Utf8Of(name));
      continue;
    }
    report.Add("wfile", Utf8Of(name) + "|" + std::to_string(size) + "|" + Hex8(sum));
  } while (FindNextFileW(find.get(), &entry));
}

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), chars);
  return out;
}

void AppendToLog(const std::string& text) {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(L"CV_INNERSETUP_LOG", path, MAX_PATH * 2);
  // The length is 0 for an unset variable, and the needed size when the path does not fit, in
  // which case the buffer must not be used.
  if (length == 0 || length >= MAX_PATH * 2) return;
  // Append access without general write access makes the write land at the end of the file, so
  // blocks from earlier runs stay.
  FileHandle log(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log.ok()) return;
  DWORD written = 0;
  WriteFile(log.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The quit message posted here is how ShowWindowFor learns that the user closed the window
  // early.
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void ShowWindowFor(const std::string& captionUtf8, unsigned long milliseconds) {
  WNDCLASSW type = {};
  type.lpfnWndProc = WindowProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = L"CvInnerSetup";
  RegisterClassW(&type);
  HWND window =
      CreateWindowExW(0, type.lpszClassName, Widen(captionUtf8).c_str(), WS_OVERLAPPEDWINDOW, 40,
                      40, 320, 200, nullptr, nullptr, type.hInstance, nullptr);
  if (!window) return;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  const DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD used = GetTickCount() - start;
    if (used >= milliseconds) break;
    // Sleeps until input arrives or the remaining time is over. The inner loop then empties the
    // queue, since messages already seen there would not wake the next wait.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - used, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // The window is already destroyed at this point, so this returns past DestroyWindow.
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  DestroyWindow(window);
}
