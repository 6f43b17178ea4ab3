// A launcher stamped by cvpack stamp with the launcher's own Chinese texts (docs/examples/
// chinese.profile) must look and act exactly as the unstamped one: the same windows, the same box,
// the same hand-over; and with an icon large enough to move its base relocations, signed after
// stamping, it still runs its medium.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Signing.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kChineseProfile = std::string(CV_SOURCE_DIR) + "/docs/examples/chinese.profile";

// Stamps the medium's launcher in place.
void StampInPlace(const Medium& medium, const std::string& profile) {
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher, profile,
           "-o", stamped, "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
}

void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}
void Put32(std::string& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A real icon of one 64 x 64 image of 32 bits (some 17 KB), so that the resource section grows
// by pages and the base relocations behind it move.
std::string LargeIcon() {
  const unsigned size = 64;
  std::string image;
  Put32(image, 40);
  Put32(image, size);
  Put32(image, 2 * size);  // the colour rows and the mask rows
  Put16(image, 1);
  Put16(image, 32);
  for (int k = 0; k < 6; ++k) Put32(image, 0);
  for (unsigned k = 0; k < size * size; ++k) Put32(image, 0xFF3366CCu);
  image.append(size * size / 8, '\0');
  std::string ico;
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, 1);
  ico.push_back(static_cast<char>(size));
  ico.push_back(static_cast<char>(size));
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, 32);
  Put32(ico, static_cast<unsigned>(image.size()));
  Put32(ico, 22);
  return ico + image;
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
  StampInPlace(stamped, kChineseProfile);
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
  // The Chinese example with a large icon of its own.
  const std::string profile = session.Folder() + "/icon.profile";
  std::string text = ReadAll(kChineseProfile);
  const std::size_t product = text.find("[product]\n");
  ASSERT_NE(product, std::string::npos);
  text.insert(product + 10, "icon = large.ico\n");
  std::ofstream(profile, std::ios::binary) << text;
  std::ofstream(session.Folder() + "/large.ico", std::ios::binary) << LargeIcon();
  const auto before = fs::file_size(medium.launcher);
  StampInPlace(medium, profile);
  // More than two pages larger: the base relocations have moved.
  EXPECT_GT(fs::file_size(medium.launcher), before + 8192);

  const TestCertificate certificate = MakeTestCertificate(session.Folder() + "/keys");
  SignInPlace(certificate, medium.launcher);
  const ToolResult verified = VerifySignature(certificate, medium.launcher);
  EXPECT_EQ(verified.status, 0) << verified.output;

  ExpectACompleteHandOver(session, session.Run(medium.launcher), medium);
}

}  // namespace
}  // namespace e2e
