// Reading the log innersetup.exe writes (tests/win/innersetup/Report.h has its layout): one
// InnerSetupRun per start of the program, values decoded back to the bytes the program saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct InnerSetupFile {
  std::string name;  // bytes in the ANSI code page
  std::uint64_t size = 0;
  std::uint32_t adler32 = 0;
};

struct InnerSetupRun {
  std::uint32_t pid = 0;
  std::string commandLine;  // GetCommandLineA, byte for byte
  std::vector<std::string> argv;
  std::string workingFolder;  // GetCurrentDirectoryA
  std::string self;           // GetModuleFileNameA
  std::string folder;         // the program's folder, with a trailing "\"
  bool iniFound = false;
  bool showFlag = false;     // STARTF_USESHOWWINDOW was set in its start-up info
  std::uint32_t show = 0;    // wShowWindow of its start-up info
  std::uint32_t parent = 0;  // the Windows pid of the process that started it
  // "<class>|<visible 0/1>|<title>" for every top-level window of the parent, hidden ones too.
  std::vector<std::string> parentWindows;
  std::vector<InnerSetupFile> files;  // beside the program when it started
  // The same through the wide calls, names in UTF-8: whole where the ANSI code page lacks them.
  std::vector<InnerSetupFile> wideFiles;
  std::string wideCommandLine;       // GetCommandLineW, in UTF-8
  std::vector<std::string> folders;  // subfolders beside it when it started
  bool leftRestartMarker = false;
  std::string leftSubfolder;
  std::uint32_t exitCode = 0;
  bool complete = false;  // the run's "end" line was there

  // The file of that name, or nullptr.
  const InnerSetupFile* File(const std::string& name) const;
};

std::vector<InnerSetupRun> ParseInnerSetupLog(const std::string& text);
// "%XX" back to the byte.
std::string UnescapeLogValue(const std::string& value);
// Adler-32 of the bytes, as innersetup.exe and the package compute it (zlib).
std::uint32_t Adler32Of(const std::string& bytes);

}  // namespace e2e
