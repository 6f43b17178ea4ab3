/*
 * Works out paths from build-time folder macros, the host's Wine architecture and the environment,
 * and turns the running test's name into one usable as a single path component.
 */
#include "Config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Errors.h"
#include "WineChoice.h"

namespace e2e {

namespace {

std::string WinBuildTree() {
  return HostWineArchitecture() == "x86_64" ? CV_WIN64_BUILD_DIR : CV_WIN_BUILD_DIR;
}

}  // namespace

std::string WinBinFolder() {
  // Read on each call, and it wins over the architecture's choice of tree.
  if (const char* overridden = std::getenv("CV_WIN_BIN")) return overridden;
  return WinBuildTree() + "/bin";
}

std::string WinProgram(const std::string& name) {
  const std::string path = WinBinFolder() + "/" + name;
  if (!std::filesystem::is_regular_file(path)) {
    throw HarnessError(name + " is missing from " + WinBinFolder() +
                       ": build the Windows tree first (cmake --build " + WinBuildTree() +
                       "), or point CV_WIN_BIN at another one's bin folder");
  }
  return path;
}

std::string E2eFolder() {
  return std::string(CV_NATIVE_BUILD_DIR) + "/e2e";
}

std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "no-test";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Parameterised tests have slashes in their names: "Sizes/Launch.Opens/0" becomes
    // "Sizes_Launch.Opens_0".
    if (c == '/' || c == ' ') c = '_';
  }
  return name;
}

}  // namespace e2e
