// The real setup.exe's windows. A package whose last entry fails its checksum stops the launcher
// with both windows still on screen behind the error box, so they can be looked at without racing
// the extraction.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Bitmap.h"
#include "harness/Session.h"
#include "launcher/Medium.h"

namespace e2e {
namespace {

// Stops the launcher at its extraction error, takes a snapshot of its windows and compares their
// places with exact coordinates on an 800 x 600 screen. RunUntilTheBox does the common work and
// lets the launcher end before the checks are made. A splash picture has to be written after
// MakeMedium has made the folder and before the launcher starts.
const std::string kExtractionBox = "Corvane 发现以下错误:\r\n  解压缩文件时发生错误";

MediumPlan FailingAtTheEnd() {
  MediumPlan plan;
  plan.title = "Windows test";
  // The last entry carries a made-up checksum in place of its real one, so the error comes after
  // the 100000 bytes of the first.
  plan.files = {{"first.txt", std::string(100000, 'x'), {}, false},
                {"last.txt", "checked and found wrong", 0x0BADF00Du, false}};
  return plan;
}

void WritePicture(const std::string& path, int width, int height) {
  // Widened before the multiplication, so that the product is not computed as an int.
  std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height, Rgb::FromHex(0x336699));
  Image(width, height, std::move(pixels)).SaveBmp(path);
}

// The splash is optional because some tests expect none; a progress window that was not found
// leaves its default values.
struct Shown {
  std::optional<WindowInfo> splash;
  WindowInfo progress;
  MessageBoxInfo box;
};

// Starts the launcher, waits for its error box and reads the windows behind it; then presses OK.
Shown RunUntilTheBox(Session& session, const Medium& medium) {
  WinProcess launcher = session.Start(medium.launcher);
  Shown shown;
  shown.box = session.probe().ReadMessageBox(launcher.WindowsPid(), Milliseconds(30000));
  WindowQuery ours;
  ours.pid = launcher.WindowsPid();
  // The title picks out the progress window; another window of the launcher's class is the splash.
  // The message box matches neither test.
  for (const WindowInfo& window : session.probe().List(ours)) {
    if (window.title == "安装") shown.progress = window;
    if (window.className == "CvLauncherForm" && window.title != "安装") shown.splash = window;
  }
  // Taken before the click, after which the launcher closes its windows.
  session.Screenshot("behind-the-error-box");
  session.probe().PressOk(shown.box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  return shown;
}

TEST(LauncherWindows, BesideASplashTheProgressWindowSitsInTheCorner) {
  Session session;  // 800 x 600
  const Medium medium = MakeMedium(session, "medium", FailingAtTheEnd());
  WritePicture(medium.folder + "/Setup.bmp", 320, 200);
  const Shown shown = RunUntilTheBox(session, medium);
  EXPECT_EQ(shown.box.text, kExtractionBox);
  EXPECT_EQ(shown.box.owner, shown.progress.hwnd) << "the box is modal over the progress window";
  ASSERT_TRUE(shown.splash) << "no splash window";
  // Centred: (800 - 320) / 2 = 240 and (600 - 200) / 2 = 200.
  EXPECT_EQ(shown.splash->rect, (Rect{240, 200, 560, 400}));
  // 312 x 129 pixels, ending 20 pixels from the right and bottom edges.
  EXPECT_EQ(shown.progress.rect, (Rect{468, 451, 780, 580}));
  EXPECT_TRUE(shown.progress.visible);
}

TEST(LauncherWindows, WithoutASplashTheProgressWindowIsCentred) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", FailingAtTheEnd());
  const Shown shown = RunUntilTheBox(session, medium);
  EXPECT_FALSE(shown.splash);
  // The same size, centred: (800 - 312) / 2 = 244, and (600 - 129) / 2 = 235.5, cut to 235.
  EXPECT_EQ(shown.progress.rect, (Rect{244, 235, 556, 364}));
}

TEST(LauncherWindows, BelowSixteenBitsOnlyTheLowColourPictureCounts) {
  SessionOptions options;
  options.depth = 8;
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", FailingAtTheEnd());
  // The picture that gives a splash at the default depth; at 8 bits it must be passed over.
  WritePicture(medium.folder + "/Setup.bmp", 320, 200);
  const Shown shown = RunUntilTheBox(session, medium);
  EXPECT_FALSE(shown.splash);
  EXPECT_EQ(shown.progress.rect.left, 244) << "centred: no picture was found";
}

}  // namespace
}  // namespace e2e
