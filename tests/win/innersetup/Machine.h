// What innersetup.exe asks of Windows: its files, its folder, and the window it may show.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Report.h"

// An open file handle, closed by its destructor.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Appends "file=" and "dir=" lines for every entry of folder (which ends in "\").
void ListFolder(const std::string& folder, Report& report);
// The same through the wide calls, as "wfile=" lines with the names in UTF-8, so that a name of
// no code page of the system's reads back whole.
void ListFolderWide(const std::wstring& folder, Report& report);
std::string Utf8Of(const std::wstring& wide);
// Appends text to the log at the Windows path in CV_INNERSETUP_LOG; nothing when it is unset.
void AppendToLog(const std::string& text);
std::wstring Widen(const std::string& utf8);
// Shows a window with the caption and serves its events for the given time, or until it is closed.
void ShowWindowFor(const std::string& captionUtf8, unsigned long milliseconds);
