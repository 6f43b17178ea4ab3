// DLLs planted beside setup.exe on the medium are never loaded. bait.dll, copied under the name of
// each DLL that Windows or a program commonly loads by name, leaves "<name>.loaded" when it is
// mapped; Wine is told to prefer a DLL of that name from the program's folder over its own, the
// way Windows would search there first for a name that is not a KnownDLL.
//
// Not planted: the DLLs setup.exe imports (kernel32, user32, gdi32, advapi32, msvcrt). On Windows
// they are KnownDLLs, always mapped from the system folder; Wine has no KnownDLLs, so a planted one
// would be loaded here and prove nothing about Windows. scripts/check-pe holds the imports to
// KnownDLLs instead. Nor version.dll: Wine's own user32 imports it, so Wine's loader maps it
// before the first instruction of setup.exe, which Windows' user32 never does.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Bitmap.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const char* const kBaits[] = {"uxtheme", "dwmapi",  "cryptbase", "winmm",    "msimg32", "comctl32",
                              "propsys", "userenv", "profapi",   "shfolder", "dbghelp"};

TEST(DllPlanting, AFullRunLoadsNoDllFromTheMedium) {
  Session session;
  MediumPlan plan;
  plan.files = {{"payload.bin", std::string(200000, 'p'), {}, false}};
  const Medium medium = MakeMedium(session, "medium", plan);
  // A splash too, so that every window of the launcher is made.
  std::vector<Rgb> pixels(320 * 200, Rgb::FromHex(0x336699));
  Image(320, 200, std::move(pixels)).SaveBmp(medium.folder + "/Setup.bmp");
  std::string preferPlanted;
  for (const char* name : kBaits) {
    fs::copy_file(WinProgram("bait.dll"), medium.folder + "/" + name + ".dll");
    preferPlanted += std::string(preferPlanted.empty() ? "" : ",") + name;
  }
  RunOptions run;
  run.env["WINEDLLOVERRIDES"] = preferPlanted + "=n,b";
  const RunResult result = session.Run(medium.launcher, run);
  EXPECT_FALSE(result.timedOut);
  ASSERT_EQ(session.InnerSetupRuns().size(), 1u) << "the run must reach the hand-over";
  for (const char* name : kBaits) {
    EXPECT_FALSE(fs::exists(medium.folder + "/" + name + ".dll.loaded"))
        << name << ".dll was loaded";
  }
}

// A sealed launcher hashes with CNG's bcrypt.dll, which is no KnownDLL on Windows 7: it loads it
// from the system folder only, never the copy beside it.
TEST(DllPlanting, ASealedRunLoadsNoBcryptFromTheMedium) {
  Session session;
  MediumPlan plan;
  plan.files = {{"payload.bin", std::string(200000, 'p'), {}, false}};
  const Medium medium = MakeMedium(session, "medium", plan);
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher,
           std::string(CV_SOURCE_DIR) + "/docs/examples/english.profile", "-o", stamped, "--seal",
           "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
  fs::copy_file(WinProgram("bait.dll"), medium.folder + "/bcrypt.dll");
  RunOptions run;
  run.args = "/quiet";
  run.env["WINEDLLOVERRIDES"] = "bcrypt=n,b";
  const RunResult result = session.Run(medium.launcher, run);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  ASSERT_EQ(session.InnerSetupRuns().size(), 1u) << "the sealed package must reach the hand-over";
  EXPECT_FALSE(fs::exists(medium.folder + "/bcrypt.dll.loaded")) << "bcrypt.dll was loaded";
}

// The bait works, and the reason version.dll is left out above: Wine's user32 imports it, so a
// version.dll beside setup.exe is mapped by Wine's loader before setup.exe runs at all.
TEST(DllPlanting, TheBaitLeavesItsMarkerWhenLoaded) {
  Session session;
  const std::string folder = session.Folder() + "/plain";
  fs::create_directories(folder);
  fs::copy_file(WinProgram("setup.exe"), folder + "/setup.exe");
  fs::copy_file(WinProgram("bait.dll"), folder + "/version.dll");
  RunOptions run;
  run.args = "D C:\\no-such-folder";  // no window, ends at once
  run.env["WINEDLLOVERRIDES"] = "version=n,b";
  EXPECT_FALSE(session.Run(folder + "/setup.exe", run).timedOut);
  EXPECT_TRUE(fs::exists(folder + "/version.dll.loaded"));
}

}  // namespace
}  // namespace e2e
