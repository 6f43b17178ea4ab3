// How both Win32 faces turn a path into a handle, the ANSI face with the A functions and the UTF-8
// face with the W ones, so that OpenRead and Create mean the same under either face. Each returns
// the handle, or INVALID_HANDLE_VALUE with the thread's last error telling why.
#pragma once

#include <windows.h>

namespace os::win32 {

inline HANDLE CreateFileOf(const char* path, DWORD access, DWORD share, DWORD creation,
                           DWORD flags) {
  return CreateFileA(path, access, share, nullptr, creation, flags, nullptr);
}
inline HANDLE CreateFileOf(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                           DWORD flags) {
  return CreateFileW(path, access, share, nullptr, creation, flags, nullptr);
}
inline DWORD AttributesOf(const char* path) {
  return GetFileAttributesA(path);
}
inline DWORD AttributesOf(const wchar_t* path) {
  return GetFileAttributesW(path);
}

// Windows hands out two values that mean "no handle".
inline bool IsValid(HANDLE h) {
  return h != INVALID_HANDLE_VALUE && h != nullptr;
}

// For reading only, shared with other readers, so that a package on a read-only medium works.
template <typename Char>
HANDLE OpenForReading(const Char* path) {
  const HANDLE h =
      CreateFileOf(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  return IsValid(h) ? h : INVALID_HANDLE_VALUE;
}

// For writing, a file where the name was free; ERROR_FILE_EXISTS (or ERROR_ALREADY_EXISTS) when
// anything holds the name. FILE_FLAG_OPEN_REPARSE_POINT: a link at the name holds it; it is not
// followed to make what it leads to.
// share: as for CreateReplacingPlainFile below.
template <typename Char>
HANDLE CreateNewFile(const Char* path, DWORD share = 0) {
  const HANDLE h = CreateFileOf(path, GENERIC_WRITE, share, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  return IsValid(h) ? h : INVALID_HANDLE_VALUE;
}

inline bool IsTakenError(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// For writing, a fresh file, or an existing plain file emptied. A link, a second name of a file,
// a folder and a read-only file are refused (ERROR_ACCESS_DENIED) before any byte of them changes.
// share: what others may do meanwhile (the UTF-8 face lets its own interrupt delete the file).
template <typename Char>
HANDLE CreateReplacingPlainFile(const Char* path, DWORD share = 0) {
  // In a fresh folder nothing is in the way, and the call that makes the new file is the only
  // one. Only when a file of that name exists is its attribute read: Windows refuses to replace
  // a read-only file, and Wine run by root would replace it all the same.
  HANDLE h = CreateFileOf(path, GENERIC_WRITE, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (IsValid(h) || GetLastError() != ERROR_FILE_EXISTS) return h;
  const DWORD existing = AttributesOf(path);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Opened as it is, not followed if it is a link, looked at, and emptied only when it is a
  // plain file: CREATE_ALWAYS would have emptied whatever a link or a second name led to.
  h = CreateFileOf(path, GENERIC_WRITE, share, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (!IsValid(h)) return INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info;
  const bool plain =
      GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
      info.nNumberOfLinks == 1;
  if (!plain || !SetEndOfFile(h)) {
    const DWORD error = plain ? GetLastError() : ERROR_ACCESS_DENIED;
    CloseHandle(h);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace os::win32
