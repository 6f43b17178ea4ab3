// A stamped launcher speaks the user's UI language. Wine takes its UI language from the locale of
// its process (LC_ALL): C.UTF-8 reads as US English, zh_CN.UTF-8 as Simplified Chinese. The
// profile below holds both, Chinese first, so the English texts show only when the UI language
// chose them, not as the profile's fallback. Its Chinese texts are the launcher's own: under a
// Chinese UI the stamped launcher must look exactly as the unstamped one, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "harness/Bitmap.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kSentence =
    ": Setup is starting the Corvane Setup Wizard, which will guide you through the rest of the "
    "installation. Please wait...";

// The profile: the launcher's own Chinese texts (docs/examples/chinese.profile), then English.
// statusCut moves that many characters of the English sentence out of the profile: a medium whose
// title carries them must show the very same label.
std::string TwoLanguages(std::size_t statusCut) {
  std::ifstream in(std::string(CV_SOURCE_DIR) + "/docs/examples/chinese.profile", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("[language 0804]"), std::string::npos);
  return text +
         "\n[language 0409]\n"
         "caption = {product} Setup\n"
         "status = " +
         kSentence.substr(statusCut) +
         "\n"
         "error-caption = Error\n"
         "error-with-context = \"{product} Setup has found the following error:\\n  \"\n"
         "error-general = {product} Setup has met an unexpected error.\n"
         "context-extraction = An error occurred while unpacking the files.\n"
         "context-hand-over = An error occurred while starting Setup.exe.\n"
         "temp-folder-error = Unexpected error: the temporary files could not be created.\n";
}

void StampInPlace(const Session& session, const Medium& medium, const std::string& profileText) {
  const std::string profile = medium.folder + ".profile";
  std::ofstream(profile, std::ios::binary) << profileText;
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher, profile,
           "-o", stamped, "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
  (void)session;
}

// The last entry fails its checksum: the launcher stops with its progress window behind the box.
MediumPlan FailingAtTheEnd(const std::string& title) {
  MediumPlan plan;
  plan.title = title;
  plan.files = {{"first.txt", std::string(100000, 'x'), {}, false},
                {"last.txt", "checked and found wrong", 0x0BADF00Du, false}};
  return plan;
}

struct Seen {
  MessageBoxInfo box;
  WindowInfo progress;
  Image client;  // the progress window's client area: icon, status line, gauge
};

int DifferingPixels(const Image& a, const Image& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  int differing = 0;
  for (int y = 0; y < std::min(a.Height(), b.Height()); ++y) {
    for (int x = 0; x < std::min(a.Width(), b.Width()); ++x) {
      differing += a.At(x, y) != b.At(x, y) ? 1 : 0;
    }
  }
  return differing;
}

void MoveBelow(Session& session, const MessageBoxInfo& box, int top) {
  session.probe().Move(box.hwnd, 0, top);
  WindowQuery query;
  query.pid = box.pid;
  query.className = "#32770";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (const WindowInfo& window : session.probe().List(query)) {
      if (window.hwnd == box.hwnd && window.rect.left == 0 && window.rect.top == top) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "the box did not move";
}

// Whether part of the picture is still as the box left it: what a window has not painted again
// captures black, in a block no stroke of the label's small font fills.
bool HasUnpaintedBlock(const Image& picture) {
  constexpr int kBlock = 8;
  const Rgb black = Rgb::FromHex(0x000000);
  for (int y = 0; y + kBlock <= picture.Height(); ++y) {
    for (int x = 0; x + kBlock <= picture.Width(); ++x) {
      if (picture.Count(black, x, y, kBlock, kBlock) == kBlock * kBlock) return true;
    }
  }
  return false;
}

// The client area once the window has painted what the box uncovered: no black block, and two
// captures alike. Bounded, as every wait of the tests.
Image SteadyCapture(Session& session, std::uint32_t hwnd) {
  Image last = session.probe().Capture(hwnd, Area::kClient);
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Image now = session.probe().Capture(hwnd, Area::kClient);
    if (!HasUnpaintedBlock(now) && DifferingPixels(now, last) == 0) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "the window did not settle";
  return last;
}

Seen RunUntilTheBox(Session& session, const Medium& medium, const std::string& name) {
  WinProcess launcher = session.Start(medium.launcher);
  Seen seen;
  seen.box = session.probe().ReadMessageBox(launcher.WindowsPid(), Milliseconds(30000));
  WindowQuery ours;
  ours.pid = launcher.WindowsPid();
  ours.className = "CvLauncherForm";  // no splash picture: the progress window alone
  const std::vector<WindowInfo> windows = session.probe().List(ours);
  EXPECT_EQ(windows.size(), 1u) << name;
  if (!windows.empty()) {
    seen.progress = windows.front();
    // The box stands over the progress window, and a capture of what covers a window is black:
    // it moves below it first (the screen is 800 x 600, the box some 130 high).
    MoveBelow(session, seen.box, seen.progress.rect.bottom + 10);
    seen.client = SteadyCapture(session, seen.progress.hwnd);
    seen.client.SaveBmp(session.ArtifactFolder() + "/" + name + ".bmp");
    std::cout << "screenshot: " << session.ArtifactFolder() << "/" << name << ".bmp\n";
  }
  std::cout << "screenshot: " << session.Screenshot(name + "-screen") << "\n";
  session.probe().PressOk(seen.box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u) << name;
  return seen;
}

TEST(LauncherLanguage, UnderAnEnglishUiTheStampedLauncherShowsTheEnglishTexts) {
  Session session;  // C.UTF-8
  const Medium plain = MakeMedium(session, "plain", FailingAtTheEnd("Stamp test"));
  const Medium stamped = MakeMedium(session, "stamped", FailingAtTheEnd("Stamp test"));
  StampInPlace(session, stamped, TwoLanguages(0));
  // The same label from a title that carries the sentence's first words and a profile that
  // carries the rest.
  const std::size_t cut = 22;
  const Medium split =
      MakeMedium(session, "split", FailingAtTheEnd("Stamp test" + kSentence.substr(0, cut)));
  StampInPlace(session, split, TwoLanguages(cut));

  const Seen before = RunUntilTheBox(session, plain, "unstamped-english-ui");
  const Seen after = RunUntilTheBox(session, stamped, "stamped-english-ui");
  const Seen again = RunUntilTheBox(session, split, "stamped-english-ui-split");
  EXPECT_EQ(after.box.caption, "Error");
  EXPECT_EQ(after.box.text,
            "Corvane Setup has found the following error:\r\n  An error occurred while unpacking "
            "the files.");
  EXPECT_TRUE(after.box.hasIcon);
  EXPECT_TRUE(after.box.hasOk);
  EXPECT_EQ(after.box.owner, after.progress.hwnd);
  EXPECT_EQ(after.progress.title, "Corvane Setup");
  EXPECT_EQ(before.progress.title, "安装");  // the launcher as built keeps its texts
  EXPECT_EQ(before.box.caption, "错误");
  EXPECT_EQ(after.progress.rect, before.progress.rect);
  // The status line is English: another picture than the Chinese one, and the same as the one
  // whose words came partly from the title.
  EXPECT_GT(DifferingPixels(after.client, before.client), 200);
  EXPECT_EQ(DifferingPixels(again.client, after.client), 0);
}

TEST(LauncherLanguage, UnderAChineseUiTheStampedLauncherLooksAsTheUnstampedOne) {
  SessionOptions options;
  options.locale = "zh_CN.UTF-8";
  Session session(options);
  const Medium plain = MakeMedium(session, "plain", FailingAtTheEnd("Stamp test"));
  const Medium stamped = MakeMedium(session, "stamped", FailingAtTheEnd("Stamp test"));
  StampInPlace(session, stamped, TwoLanguages(0));

  const Seen before = RunUntilTheBox(session, plain, "unstamped-chinese-ui");
  const Seen after = RunUntilTheBox(session, stamped, "stamped-chinese-ui");
  EXPECT_EQ(after.box.caption, "错误");
  EXPECT_EQ(after.box.text, "Corvane 发现以下错误:\r\n  解压缩文件时发生错误");
  EXPECT_EQ(after.box.text, before.box.text);
  EXPECT_EQ(after.progress.title, "安装");
  EXPECT_EQ(after.progress.rect, before.progress.rect);
  EXPECT_EQ(DifferingPixels(after.client, before.client), 0);
}

// A profile that does not parse, should one reach a user: the general box in the launcher's own
// texts, before any window and before anything is unpacked, and exit code 0.
TEST(LauncherLanguage, AMalformedProfileEndsInTheGeneralBox) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", FailingAtTheEnd("Stamp test"));
  StampInPlace(session, medium, TwoLanguages(0));
  std::string image;
  {
    std::ifstream in(medium.launcher, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The profile's mark: the resource section comes last, after the program's own copy of it.
  const std::size_t mark = image.rfind("CVPF");
  ASSERT_NE(mark, std::string::npos);
  ASSERT_GT(mark, image.find("CVPF"));
  image[mark + 3] = 'X';
  std::ofstream(medium.launcher, std::ios::binary | std::ios::trunc) << image;

  WinProcess launcher = session.Start(medium.launcher);
  const MessageBoxInfo box =
      session.probe().ReadMessageBox(launcher.WindowsPid(), Milliseconds(30000));
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(box.text, "Corvane 发生意外错误");
  EXPECT_TRUE(box.hasIcon);
  EXPECT_EQ(box.owner, 0u);
  WindowQuery ours;
  ours.pid = launcher.WindowsPid();
  ours.className = "CvLauncherForm";
  ours.visibleOnly = false;
  EXPECT_TRUE(session.probe().List(ours).empty()) << "no window of the launcher's own";
  EXPECT_TRUE(TemporaryFolders(session).empty());
  std::cout << "screenshot: " << session.Screenshot("malformed-profile") << "\n";
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

}  // namespace
}  // namespace e2e
