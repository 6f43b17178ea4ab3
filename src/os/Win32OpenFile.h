// How both Win32 faces open, move and list by path, the ANSI face with the A functions and the
// UTF-8 face with the W ones, so that each verb of FaceVerbs.h means the same under either face.
// Each tells a failure by its result, with the thread's last error telling why.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "os/Win32Owners.h"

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
inline BOOL MoveFileOf(const char* from, const char* to, DWORD flags) {
  return MoveFileExA(from, to, flags);
}
inline BOOL MoveFileOf(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return MoveFileExW(from, to, flags);
}
inline BOOL DeleteFileOf(const char* path) {
  return DeleteFileA(path);
}
inline BOOL DeleteFileOf(const wchar_t* path) {
  return DeleteFileW(path);
}
inline BOOL RemoveDirectoryOf(const char* path) {
  return RemoveDirectoryA(path);
}
inline BOOL RemoveDirectoryOf(const wchar_t* path) {
  return RemoveDirectoryW(path);
}
inline BOOL CreateDirectoryOf(const char* path, SECURITY_ATTRIBUTES* attributes) {
  return CreateDirectoryA(path, attributes);
}
inline BOOL CreateDirectoryOf(const wchar_t* path, SECURITY_ATTRIBUTES* attributes) {
  return CreateDirectoryW(path, attributes);
}
inline HANDLE FindFirstOf(const char* pattern, WIN32_FIND_DATAA* data) {
  return FindFirstFileA(pattern, data);
}
inline HANDLE FindFirstOf(const wchar_t* pattern, WIN32_FIND_DATAW* data) {
  return FindFirstFileW(pattern, data);
}
inline BOOL FindNextOf(HANDLE find, WIN32_FIND_DATAA* data) {
  return FindNextFileA(find, data);
}
inline BOOL FindNextOf(HANDLE find, WIN32_FIND_DATAW* data) {
  return FindNextFileW(find, data);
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

// Raises cv::Failure naming path and what the open handle reaches when that is no file on a disk:
// "a pipe", "a device".
inline void RefuseNoPlainFile(HANDLE h, const std::string& path) {
  const DWORD type = GetFileType(h);
  if (type == FILE_TYPE_DISK) return;
  const char* kind = type == FILE_TYPE_PIPE   ? "a pipe"
                     : type == FILE_TYPE_CHAR ? "a device"
                                              : "no plain file";
  throw cv::Failure("cannot open " + path + ": it is " + kind + ", not a plain file");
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

// Moves from over to as MoveOver does (FaceVerbs.h); false when it did not.
template <typename Char>
bool MoveOver(const Char* from, const Char* to) {
  // Windows refuses to replace a read-only file; Wine run by root would replace it all the same.
  const DWORD existing = AttributesOf(to);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // No MOVEFILE_COPY_ALLOWED: within one folder the move is a rename, which is what makes the
  // replacement whole. MOVEFILE_WRITE_THROUGH: the rename is on the disk when the call returns.
  return MoveFileOf(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Lists folder as ListFolder does (FaceVerbs.h) into entries, either face's FolderEntry; name
// turns the system's name of an entry into the face's. pattern is folder's "*". False when the
// folder cannot be read.
template <typename Entry, typename Char, typename Name>
bool ListFolder(const Char* folder, const Char* pattern, std::vector<Entry>& entries, Name name) {
  using Kind = decltype(Entry::Kind);
  using Data = std::conditional_t<sizeof(Char) == 1, WIN32_FIND_DATAA, WIN32_FIND_DATAW>;
  Data data;
  const FindHandle find(FindFirstOf(pattern, &data));
  if (!Holds(find)) {
    // A folder that holds nothing at all, not even "." and ".." (a drive's root), finds nothing.
    const DWORD error = GetLastError();
    const DWORD attributes = AttributesOf(folder);
    SetLastError(error);
    return error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  do {
    Entry entry;
    entry.Name = name(data.cFileName);
    if (entry.Name == "." || entry.Name == "..") continue;
    const DWORD attributes = data.dwFileAttributes;
    entry.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kFolder
                 : (attributes & FILE_ATTRIBUTE_DEVICE)  ? Kind::kOther
                                                         : Kind::kFile;
    entry.Size = static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    entries.push_back(std::move(entry));
  } while (FindNextOf(find.get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace os::win32
