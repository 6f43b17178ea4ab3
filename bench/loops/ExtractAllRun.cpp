// The launcher's ExtractAll on its own, natively, with windows that cost nothing: what the
// extraction path itself costs next to the plain loop.
//
//   extract_all MEDIUM_FOLDER TARGET_FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "core/Extraction.h"
#include "core/LauncherState.h"
#include "os/TestSeams.h"
#include "support/SilentUi.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: extract_all MEDIUM_FOLDER TARGET_FOLDER\n");
    return 2;
  }
  // The plain loop it is compared with writes exact names; so does the twin here.
  os::MatchNamesExactlyForTests(true);
  cvtest::SilentUi ui;
  cv::LauncherState& state = cv::Launcher();
  state.SourceDir = std::string(argv[1]) + "/";
  state.TargetDir = argv[2];
  state.Ui = &ui;
  try {
    cv::ExtractAll();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "extract_all: %s\n", failure.what());
    return 1;
  }
  return 0;
}
