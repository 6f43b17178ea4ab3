// Which splash picture shows, by the display's colour depth and the files beside the launcher,
// and where the progress window goes then. One session per row: the depth is the X screen's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ui/FormTestRun.h"

namespace fs = std::filesystem;

namespace uitest {
namespace {

enum class Beside { kNone, kBoth, kSetupOnly, kSetup16Only, kFolder, kUnreadable, kHuge };

struct SplashCase {
  const char* name;
  int depth;
  Beside files;
  bool found;                       // ShowSplash's result
  std::optional<e2e::Rect> splash;  // none: no splash window
};

// Setup.bmp is 300 x 200 and Setup16.bmp 200 x 100, so the window's size tells them apart.
void PutFiles(const std::string& medium, Beside files) {
  switch (files) {
    case Beside::kNone:
      break;
    case Beside::kBoth:
      WriteSplashPicture(medium + "/Setup.bmp", 300, 200);
      WriteSplashPicture(medium + "/Setup16.bmp", 200, 100);
      break;
    case Beside::kSetupOnly:
      WriteSplashPicture(medium + "/Setup.bmp", 300, 200);
      break;
    case Beside::kSetup16Only:
      WriteSplashPicture(medium + "/Setup16.bmp", 200, 100);
      break;
    case Beside::kFolder:
      fs::create_directory(medium + "/Setup.bmp");
      break;
    case Beside::kUnreadable:
      std::ofstream(medium + "/Setup.bmp") << "not a bitmap\n";
      break;
    case Beside::kHuge:
      WriteSplashPicture(medium + "/Setup.bmp", 1000, 700);
      break;
  }
}

const SplashCase kSplashCases[] = {
    {"Depth24UsesSetupBmp", 24, Beside::kBoth, true, e2e::Rect{250, 200, 550, 400}},
    {"Depth16UsesSetupBmp", 16, Beside::kBoth, true, e2e::Rect{250, 200, 550, 400}},
    {"Depth8UsesSetup16Bmp", 8, Beside::kBoth, true, e2e::Rect{300, 250, 500, 350}},
    {"Depth8HasNoFallbackToSetupBmp", 8, Beside::kSetupOnly, false, std::nullopt},
    {"Depth24HasNoFallbackToSetup16Bmp", 24, Beside::kSetup16Only, false, std::nullopt},
    {"NoPicture", 24, Beside::kNone, false, std::nullopt},
    {"AFolderOfThatNameDoesNotCount", 24, Beside::kFolder, false, std::nullopt},
    // Found but unreadable: no window and no message, yet the corner placement.
    {"UnreadablePictureGivesNoSplash", 24, Beside::kUnreadable, true, std::nullopt},
    // Larger than the screen: the picture's size, from the screen's top-left corner.
    {"PictureLargerThanTheScreen", 24, Beside::kHuge, true, e2e::Rect{0, 0, 1000, 700}},
};

void PrintTo(const SplashCase& c, std::ostream* out) {
  *out << c.name;
}

class UiSplash : public testing::TestWithParam<SplashCase> {};

TEST_P(UiSplash, ChosenByDepthAndPlacedOnTheScreen) {
  const SplashCase& c = GetParam();
  e2e::SessionOptions options;
  options.depth = c.depth;
  e2e::Session session(options);
  const std::string medium = MakeMedium(session);
  PutFiles(medium, c.files);
  FormTestRun run(session, medium, {});
  EXPECT_EQ(run.SplashShown(), c.found);

  const std::optional<e2e::WindowInfo> splash = run.Splash();
  ASSERT_EQ(splash.has_value(), c.splash.has_value());
  if (splash) {
    EXPECT_EQ(splash->rect, *c.splash);
    EXPECT_EQ(splash->client, *c.splash) << "no frame: the client area is the picture";
    EXPECT_TRUE(splash->visible);
  }
  EXPECT_FALSE(session.probe().FindMessageBox(0, std::chrono::milliseconds(0)))
      << "nothing is reported";

  const e2e::WindowInfo progress = run.Progress();
  const int w = progress.rect.Width();
  const int h = progress.rect.Height();
  if (c.found) {
    EXPECT_EQ(progress.rect.left, 800 - w - 20);
    EXPECT_EQ(progress.rect.top, 600 - h - 20);
  } else {
    EXPECT_EQ(progress.rect.left, (800 - w) / 2);
    EXPECT_EQ(progress.rect.top, (600 - h) / 2);
  }
  session.Screenshot(c.name);
  run.Stop();
}

INSTANTIATE_TEST_SUITE_P(Rows, UiSplash, testing::ValuesIn(kSplashCases),
                         [](const testing::TestParamInfo<SplashCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace uitest
