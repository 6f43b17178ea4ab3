// The real setup.exe's windows. A package whose last entry fails its checksum stops the launcher
// with both windows still on screen behind the error box, so they can be looked at without racing
// the extraction.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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

// A picture whose headers promise more than the file holds. LoadImage trusts them and, under Wine,
// reads past the end of the file and ends the launcher with a page fault; the launcher judges the
// picture first, as cvpack verify does, and takes it as one it cannot read: no splash and no
// message, but the corner placement, since a picture was found.
struct BadPicture {
  const char* name;
  const char* file;  // the one the display's depth chooses
  int depth;
  std::string bytes;
};

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A bitmap file of a BITMAPINFOHEADER, its pixels zero; keep: how many of its bytes stay.
std::string Bitmap(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression,
                   std::uint32_t imageSize, std::size_t keep = std::string::npos) {
  const std::uint32_t table = bits <= 8 ? 4u << bits : 0;
  const std::uint32_t offBits = 14 + 40 + table;
  const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  const std::uint32_t pixels =
      compression != 0 ? imageSize
                       : (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4 * rows;
  std::string bytes(offBits + pixels, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutU32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  PutU32(bytes, 10, offBits);
  PutU32(bytes, 14, 40);
  PutU32(bytes, 18, static_cast<std::uint32_t>(width));
  PutU32(bytes, 22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;  // planes
  bytes[28] = static_cast<char>(bits);
  PutU32(bytes, 30, compression);
  PutU32(bytes, 34, imageSize);
  return bytes.substr(0, keep);
}

std::string Lying(std::string bytes, std::size_t at, std::uint32_t value) {
  PutU32(bytes, at, value);
  return bytes;
}

void PrintTo(const BadPicture& row, std::ostream* out) {
  *out << row.name;
}

class BadSplashPicture : public testing::TestWithParam<BadPicture> {};

TEST_P(BadSplashPicture, ShowsNoSplashAndTheLauncherGoesOn) {
  const BadPicture& row = GetParam();
  SessionOptions options;
  options.depth = row.depth;
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", FailingAtTheEnd());
  std::ofstream(medium.folder + "/" + row.file, std::ios::binary) << row.bytes;
  const Shown shown = RunUntilTheBox(session, medium);
  EXPECT_EQ(shown.box.text, kExtractionBox) << "the launcher went on to the extraction";
  EXPECT_FALSE(shown.splash);
  EXPECT_EQ(shown.progress.rect, (Rect{468, 451, 780, 580})) << "the corner: a picture was found";
}

const BadPicture kBadPictures[] = {
    // 640 x 480 at 24 bits: 921,654 bytes promised, its headers alone given.
    {"PixelsCutOff", "Setup.bmp", 24, Bitmap(640, 480, 24, 0, 0, 54)},
    // A whole 16 x 16 picture whose height says 20,000 rows.
    {"HeightLies", "Setup.bmp", 24, Lying(Bitmap(16, 16, 24, 0, 0), 22, 20000)},
    {"PixelsStartPastTheEnd", "Setup.bmp", 24, Lying(Bitmap(16, 16, 24, 0, 0), 10, 1u << 24)},
    // Wine happens to show this one; it is refused all the same, as cvpack verify refuses it.
    {"RunLengthSizeLies", "Setup.bmp", 24, Lying(Bitmap(64, 64, 8, 1, 2), 34, 1u << 24)},
    {"LowColourPictureCutOff", "Setup16.bmp", 8, Bitmap(640, 480, 8, 0, 0, 14 + 40 + 1024)},
};

INSTANTIATE_TEST_SUITE_P(Rows, BadSplashPicture, testing::ValuesIn(kBadPictures),
                         [](const testing::TestParamInfo<BadPicture>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
