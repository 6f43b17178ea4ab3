// A launcher stamped by cvpack stamp with the launcher's own Chinese texts (docs/examples/
// chinese.profile) must look and act exactly as the unstamped one: the same windows, the same box,
// the same hand-over; and signed after stamping, it still runs its medium.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Stamps the medium's launcher in place with the Chinese example profile.
void StampInPlace(const Medium& medium) {
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher,
           std::string(CV_SOURCE_DIR) + "/docs/examples/chinese.profile", "-o", stamped, "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Seen {
  MessageBoxInfo box;
  std::vector<WindowInfo> windows;
  std::uint32_t exitCode = 0;
};

// A package whose last entry fails its checksum: the launcher stops with its windows on screen
// behind the error box.
Seen RunUntilTheBox(Session& session, const Medium& medium, const std::string& shot) {
  WinProcess launcher = session.Start(medium.launcher);
  Seen seen;
  seen.box = session.probe().ReadMessageBox(launcher.WindowsPid(), Milliseconds(30000));
  WindowQuery ours;
  ours.pid = launcher.WindowsPid();
  seen.windows = session.probe().List(ours);
  // In one order whatever the stacking.
  std::sort(seen.windows.begin(), seen.windows.end(), [](const WindowInfo& a, const WindowInfo& b) {
    return a.className + a.title < b.className + b.title;
  });
  std::cout << "screenshot: " << session.Screenshot(shot) << "\n";
  session.probe().PressOk(seen.box.hwnd);
  seen.exitCode = launcher.Wait().exitCode;
  return seen;
}

TEST(StampedLauncher, ShowsTheSameWindowsAndBoxAsTheUnstampedOne) {
  Session session;
  MediumPlan plan;
  plan.title = "Stamp test";
  plan.files = {{"first.txt", std::string(100000, 'x'), {}, false},
                {"last.txt", "checked and found wrong", 0x0BADF00Du, false}};
  const Medium plain = MakeMedium(session, "plain", plan);
  const Medium stamped = MakeMedium(session, "stamped", plan);
  StampInPlace(stamped);
  ASSERT_NE(ReadAll(plain.launcher), ReadAll(stamped.launcher));

  const Seen before = RunUntilTheBox(session, plain, "unstamped");
  const Seen after = RunUntilTheBox(session, stamped, "stamped");
  EXPECT_EQ(after.box.text, before.box.text);
  EXPECT_EQ(after.box.caption, before.box.caption);
  EXPECT_EQ(after.box.hasIcon, before.box.hasIcon);
  EXPECT_EQ(after.box.hasOk, before.box.hasOk);
  EXPECT_EQ(after.exitCode, 0u);
  EXPECT_EQ(before.exitCode, 0u);
  ASSERT_FALSE(before.windows.empty());
  ASSERT_EQ(after.windows.size(), before.windows.size());
  for (std::size_t k = 0; k < before.windows.size(); ++k) {
    EXPECT_EQ(after.windows[k].title, before.windows[k].title);
    EXPECT_EQ(after.windows[k].className, before.windows[k].className);
    EXPECT_EQ(after.windows[k].rect, before.windows[k].rect);
    EXPECT_EQ(after.windows[k].visible, before.windows[k].visible);
  }
}

TEST(StampedLauncher, SignedAfterStampingItRunsItsMedium) {
  Session session;
  MediumPlan plan;
  plan.files = {{"readme.txt", "read me\r\n", {}, false},
                {"data.bin", std::string(70000, 'x'), {}, false}};
  const Medium medium = MakeMedium(session, "stamped medium", plan);
  StampInPlace(medium);

  const std::string keys = session.Folder() + "/keys";
  fs::create_directories(keys);
  RunTool(
      {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
       "/CN=Throwaway test publisher", "-keyout", keys + "/key.pem", "-out", keys + "/cert.pem"},
      {}, Milliseconds(60000));
  const std::string signedCopy = keys + "/setup-signed.exe";
  RunTool({"osslsigncode", "sign", "-certs", keys + "/cert.pem", "-key", keys + "/key.pem", "-n",
           "Test setup", "-h", "sha256", "-in", medium.launcher, "-out", signedCopy},
          {}, Milliseconds(60000));
  fs::rename(signedCopy, medium.launcher);
  const ToolResult verified =
      RunTool({"osslsigncode", "verify", "-in", medium.launcher, "-CAfile", keys + "/cert.pem"}, {},
              Milliseconds(60000), false);
  EXPECT_EQ(verified.status, 0) << verified.output;

  ExpectACompleteHandOver(session, session.Run(medium.launcher), medium);
}

}  // namespace
}  // namespace e2e
