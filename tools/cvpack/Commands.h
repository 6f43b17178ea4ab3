// The four commands of cvpack, callable without the command line so that tests can reach what
// the command line does not offer (lower size limits).
//
// Each prints its own report and returns the exit status. A failure that stops a command at once
// raises cv::Failure; RunCvpack turns it into "cvpack: ..." and kFailedStatus, a usage error and
// anything unexpected into kUsageOrUnexpectedStatus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "packwriter/BlockDeflate.h"
#include "packwriter/PackagePieces.h"

namespace cvpack {

// The exit statuses, one per meaning, as the manual page (cvpack.1) lists them.
constexpr int kDoneStatus = 0;
// A bad package, a failed check, or a file or folder that cannot be read or written.
constexpr int kFailedStatus = 1;
// A usage error, or a failure that is neither the package's nor the files' (out of memory, a
// thread that cannot start); the message says which.
constexpr int kUsageOrUnexpectedStatus = 2;

constexpr int kDefaultCodePage = 936;
constexpr int kDefaultCreateLevel = 12;

struct CreateOptions {
  std::string Source;
  std::string Medium;
  std::string Title;
  std::string BlockFile;            // a template; empty for a block file of zeros
  int Level = kDefaultCreateLevel;  // 0 to cv::kMaxLevel
  unsigned Jobs = 0;                // 0: one per core
  int CodePage = kDefaultCodePage;
  bool Force = false;  // replace a package that the medium folder holds already
  bool Quiet = false;
  bool FollowLinks = false;  // pack links that lead out of the source folder too
  bool Json = false;         // the outcome as one JSON object on standard output
  std::string Profile;       // a profile text file: write setup.exe stamped with it too
  std::string Launcher;      // the launcher that Profile stamps
  // Instead of a medium folder: one launcher file carrying the package, stamped with Profile or,
  // without one, with the launcher's own texts (cvpack/SingleFile.h).
  std::string SingleFile;
  bool Seal = false;  // seal that launcher to the package made
  cv::PackLimits Limits;
  // Called with each source file's path once its bytes are read, before create checks that it
  // stayed put: a test changes the file there, where a real writer would only race.
  std::function<void(const std::string& path)> AfterReading;
  // Called once the source files are listed and measured, before any is read: a test swaps one
  // for something else there.
  std::function<void()> AfterListing;
};

// What each command that reads a medium is given.
struct MediumOptions {
  std::string Medium;
  int CodePage = kDefaultCodePage;
};

struct ListOptions : MediumOptions {
  bool Json = false;
  bool Sizes = false;              // inflate each entry shown to tell its unpacked size
  std::vector<std::string> Names;  // names or patterns of the entries shown; none for all
};

struct VerifyOptions : MediumOptions {
  bool Json = false;
  bool Quiet = false;
  unsigned Jobs = 0;      // threads that inflate entries; 0: one per core
  bool Complete = false;  // a medium without its launcher fails
};

struct ExtractOptions : MediumOptions {
  std::string Target;
  bool Force = false;
  bool Quiet = false;
  bool Json = false;
  std::vector<std::string> Names;  // names or patterns of the entries written; none for all
  unsigned Jobs = 0;               // threads that inflate entries; 0: one per core
};

int Create(const CreateOptions& options);
int List(const ListOptions& options);
int Verify(const VerifyOptions& options);
int Extract(const ExtractOptions& options);

// The whole tool: arguments after the program name in, exit status out.
int RunCvpack(const std::vector<std::string>& arguments);

// A line on standard error, "cvpack: " first.
void Complain(const std::string& message);

// Inside a catch block: says what the exception being handled was and returns the exit status
// that goes with it. Every exception has one, so none ends the tool without a word.
int ReportCurrentFailure();

}  // namespace cvpack
