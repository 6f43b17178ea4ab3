// The four commands of cvpack, callable without the command line so that tests can reach what
// the command line does not offer (lower size limits).
//
// Each prints its own report and returns the exit status: 0 done, 1 a bad package or a failed
// check. A failure that stops a command at once raises cv::Failure; RunCvpack turns it into
// "cvpack: ..." and status 1, a usage error and anything unexpected into status 2.
#pragma once

#include <string>
#include <vector>

#include "packwriter/PackageWriter.h"

namespace cvpack {

constexpr int kDefaultCodePage = 936;

struct CreateOptions {
  std::string Source;
  std::string Medium;
  std::string Title;
  std::string BlockFile;  // a template; empty for a block file of zeros
  int Level = cv::kDefaultLevel;
  unsigned Jobs = 0;  // 0: one per core
  int CodePage = kDefaultCodePage;
  bool Force = false;  // replace a package that the medium folder holds already
  bool Quiet = false;
  cv::PackLimits Limits;
};

struct ListOptions {
  std::string Medium;
  int CodePage = kDefaultCodePage;
  bool Json = false;
};

struct VerifyOptions {
  std::string Medium;
  int CodePage = kDefaultCodePage;
  bool Json = false;
  bool Quiet = false;
};

struct ExtractOptions {
  std::string Medium;
  std::string Target;
  int CodePage = kDefaultCodePage;
  bool Force = false;
  bool Quiet = false;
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
