// A program that Windows would not load (it imports zlib1.dll, which only Wine provides) is not
// started under Wine either, whether the test names it by its Unix or its Windows path.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Errors.h"
#include "harness/Session.h"

namespace fs = std::filesystem;

TEST(HarnessWindowsImports, RefusesAProgramWindowsWouldNotLoad) {
  e2e::Session session;
  const std::string inPrefix = session.DriveC() + "/unsafe.exe";
  fs::copy_file(e2e::WinProgram("unsafepe.exe"), inPrefix);
  for (const std::string& program :
       {e2e::WinProgram("unsafepe.exe"), std::string("C:\\unsafe.exe")}) {
    try {
      session.Run(program);
      ADD_FAILURE() << program << " was started";
    } catch (const e2e::HarnessError& error) {
      EXPECT_NE(std::string(error.what()).find("imports zlib1.dll"), std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(session.InnerSetupRuns().size(), 0u);
}
