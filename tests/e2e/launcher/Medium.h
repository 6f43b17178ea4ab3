// Install media for the launcher's end-to-end tests: setup.exe beside a package whose inner
// program is innersetup.exe. The package is built here with plain zlib calls, apart from the
// project's own writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/Session.h"

namespace e2e {

struct MediumFile {
  std::string name;  // bytes as the catalogue holds them
  std::string data;
  std::optional<std::uint32_t> adler;  // a wrong checksum on purpose
  bool corruptStream = false;          // a byte in the middle of the stream flipped
  bool stored = false;                 // a stream of stored blocks: its bytes lie in it as they are
};

struct MediumPlan {
  std::string title = "Demo";
  // innersetup.exe is added first, as "Setup.exe", with these settings beside it when not empty.
  std::string innerSettings;
  // The bytes of "Setup.exe" in place of innersetup.exe's, when given.
  std::optional<std::string> innerProgram;
  std::vector<MediumFile> files;
  std::size_t blockFileSize = 556;
};

struct Medium {
  std::string folder;             // Unix path
  std::string launcher;           // Unix path of setup.exe
  std::vector<MediumFile> files;  // everything in the package, the inner program included
};

// Writes the medium into <session folder>/<name>.
Medium MakeMedium(const Session& session, const std::string& name, const MediumPlan& plan);

// The names in a folder (Unix path), sorted.
std::vector<std::string> Names(const std::string& folder);

// The ~cv*.dir folders in the session's temporary-files folder.
std::vector<std::string> TemporaryFolders(const Session& session);

// The inner program saw every file of the package with the right size and checksum.
void ExpectAllFilesArrived(const InnerSetupRun& inner, const Medium& medium);
// A run that ended by itself with code 0, after the inner program ran once and saw every file,
// and left no temporary folder behind.
void ExpectACompleteHandOver(const Session& session, const RunResult& result, const Medium& medium);

}  // namespace e2e
