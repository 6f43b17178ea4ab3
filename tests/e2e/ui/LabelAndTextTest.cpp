// The status text in the label's box, the "&" convention, Chinese under a code page that is not
// 936, the error box over the windows, and the close box that only hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "harness/Subprocess.h"
#include "ui/FormTestRun.h"

namespace uitest {
namespace {

const std::string kProgressTitle = "\xE5\xAE\x89\xE8\xA3\x85";  // 安装
const std::string kErrorCaption = "\xE9\x94\x99\xE8\xAF\xAF";   // 错误
const std::string kGeneralError =
    "Corvane \xE5\x8F\x91\xE7\x94\x9F\xE6\x84\x8F\xE5\xA4\x96"
    "\xE9\x94\x99\xE8\xAF\xAF";                  // Corvane 发生意外错误
constexpr std::uint32_t kDisabled = 0x08000000;  // WS_DISABLED

// The label's box cut from a capture of the client area, as pixels that differ from the
// window's background.
struct Ink {
  std::vector<bool> set;
  int count = 0;
  bool At(int x, int y) const { return set[static_cast<std::size_t>(y * kLabelBox.width + x)]; }
};

Ink LabelInk(const e2e::Image& client) {
  const e2e::Rgb background = client.At(2, 2);
  Ink ink;
  for (int y = 0; y < kLabelBox.height; ++y) {
    for (int x = 0; x < kLabelBox.width; ++x) {
      const bool on = client.At(kLabelBox.left + x, kLabelBox.top + y) != background;
      ink.set.push_back(on);
      ink.count += on ? 1 : 0;
    }
  }
  return ink;
}

e2e::Image ClientWithTitle(e2e::Session& session, const std::string& medium,
                           const std::string& title, const std::string& name) {
  FormTestOptions options;
  options.title = title;
  FormTestRun run(session, medium, options);
  e2e::Image client = run.ProgressClient(name);
  run.Stop();
  return client;
}

struct InkExtent {
  int lowestRow = -1;
  int rightmostColumn = -1;
};

InkExtent Extent(const Ink& ink) {
  InkExtent extent;
  for (int y = 0; y < kLabelBox.height; ++y) {
    for (int x = 0; x < kLabelBox.width; ++x) {
      if (!ink.At(x, y)) continue;
      extent.lowestRow = std::max(extent.lowestRow, y);
      extent.rightmostColumn = std::max(extent.rightmostColumn, x);
    }
  }
  return extent;
}

TEST(UiLabel, LongTitleBreaksIntoLinesAndIsCutAtTheBox) {
  e2e::Session session;
  const std::string medium = MakeMedium(session);
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  struct Row {
    std::string title;
    bool fillsTheBox;  // many words: lines down to the box's bottom, where they are cut
  };
  // A word longer than the line is not broken: it runs to the box's right edge and is cut there.
  const Row rows[] = {{words, true}, {std::string(400, 'W'), false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title.substr(0, 20));
    const e2e::Image client = ClientWithTitle(session, medium, row.title, "long-title");
    const e2e::Rgb background = client.At(2, 2);
    // Between the label's bottom (63) and the gauge's top (70), and right of the label: nothing.
    EXPECT_EQ(client.Count(background, kLabelBox.left, 63, kLabelBox.width, 7),
              kLabelBox.width * 7);
    EXPECT_EQ(client.Count(background, 297, 0, 9, 70), 9 * 70);
    const InkExtent extent = Extent(LabelInk(client));
    if (row.fillsTheBox) {
      EXPECT_GE(extent.lowestRow, kLabelBox.height - 6);
    } else {
      EXPECT_LT(extent.lowestRow, 16) << "one line";
      EXPECT_GE(extent.rightmostColumn, kLabelBox.width - 3) << "cut at the right edge";
    }
  }
}

TEST(UiLabel, AmpersandIsNotShownAndUnderlinesTheNextCharacter) {
  e2e::Session session;
  const std::string medium = MakeMedium(session);
  const Ink plain = LabelInk(ClientWithTitle(session, medium, "Wide", "plain"));
  const Ink marked = LabelInk(ClientWithTitle(session, medium, "&Wide", "ampersand"));
  // The same text, plus an underline below the "W": every extra pixel lies in the first
  // character's columns, on at most two rows, and nothing of the plain text moved.
  int extra = 0;
  int left = kLabelBox.width, right = -1, top = kLabelBox.height, bottom = -1;
  for (int y = 0; y < kLabelBox.height; ++y) {
    for (int x = 0; x < kLabelBox.width; ++x) {
      if (plain.At(x, y)) {
        EXPECT_TRUE(marked.At(x, y)) << x << "," << y;
      }
      if (marked.At(x, y) && !plain.At(x, y)) {
        ++extra;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_GT(extra, 5);
  EXPECT_LE(right, 16) << "under the W only";
  EXPECT_LE(bottom - top, 1) << "a line, not a glyph";
}

// The caption and the start-up sentence are the launcher's GBK texts: under code page 1252 they
// read and look exactly as under 936. (The title is ASCII: package texts follow the system's
// code page by design.)
TEST(UiText, ChineseReadsRightUnderCodePage1252) {
  e2e::Image pictures[2];
  const char* locales[2] = {"C.UTF-8", "zh_CN.UTF-8"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(locales[i]);
    e2e::SessionOptions options;
    options.locale = locales[i];
    e2e::Session session(options);
    EXPECT_EQ(session.probe().ReadMetrics().ansiCodePage, i == 0 ? 1252u : 936u);
    const std::string medium = MakeMedium(session);
    FormTestOptions formOptions;
    formOptions.title = "Title ";
    FormTestRun run(session, medium, formOptions);
    EXPECT_EQ(run.Progress().title, kProgressTitle);
    pictures[i] = run.ProgressClient(std::string("label-") + locales[i]);
    run.Stop();
  }
  int differing = 0;
  for (int y = kLabelBox.top; y < kLabelBox.top + kLabelBox.height; ++y) {
    for (int x = kLabelBox.left; x < kLabelBox.left + kLabelBox.width; ++x) {
      differing += pictures[0].At(x, y) != pictures[1].At(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(LabelInk(pictures[0]).count, 300) << "the sentence is drawn, not left out";
}

TEST(UiText, ErrorBoxIsModalOverTheWindowsAndReadsRightUnder1252) {
  e2e::Session session;  // C.UTF-8: code page 1252
  const std::string medium = MakeMedium(session);
  WriteSplashPicture(medium + "/Setup.bmp", 300, 200);
  FormTestOptions options;
  options.errorBox = true;
  FormTestRun run(session, medium, options);
  const e2e::WindowInfo progress = run.Progress();
  const e2e::MessageBoxInfo box = session.probe().ReadMessageBox(progress.pid);
  EXPECT_EQ(box.caption, kErrorCaption);
  EXPECT_EQ(box.text, kGeneralError);
  EXPECT_TRUE(box.hasIcon);
  EXPECT_TRUE(box.hasOk);
  EXPECT_EQ(box.owner, progress.hwnd);
  session.Screenshot("error-box");
  // Owned by the progress window, which it disables; the splash is disabled too.
  e2e::WindowQuery query;
  query.pid = progress.pid;
  query.className = "CvLauncherForm";
  for (const e2e::WindowInfo& window : session.probe().List(query)) {
    EXPECT_EQ(window.style & kDisabled, kDisabled) << window.title;
  }
  session.probe().PressOk(box.hwnd);
  for (const e2e::WindowInfo& window : session.probe().List(query)) {
    EXPECT_EQ(window.style & kDisabled, 0u) << window.title << " enabled again";
  }
  run.Stop();
}

TEST(UiProgressWindowClose, TheCloseBoxOnlyHidesTheWindow) {
  e2e::Session session;
  const std::string medium = MakeMedium(session);
  FormTestRun run(session, medium, {});
  const e2e::WindowInfo progress = run.Progress();
  session.probe().Close(progress.hwnd);
  e2e::WindowQuery query;
  query.pid = progress.pid;
  query.title = kProgressTitle;
  session.probe().WaitGone(query);  // no longer visible
  query.visibleOnly = false;
  const std::vector<e2e::WindowInfo> still = session.probe().List(query);
  ASSERT_EQ(still.size(), 1u) << "hidden, not destroyed";
  EXPECT_EQ(still.front().hwnd, progress.hwnd);
  EXPECT_FALSE(still.front().visible);
  EXPECT_TRUE(run.Process().Running());
  run.Stop();  // CloseWindows destroys it, and formtest ends normally
}

// The window layer's own tests that need a screen (suites named *OnScreen, such as the label's
// text read back from the progress window's model), run in a session, which has one.
TEST(UiLabel, TheWindowTestsThatNeedAScreenPass) {
  e2e::Session session;
  const std::string report = session.Folder() + "/onscreen.xml";
  e2e::RunOptions run;
  run.args = "--gtest_filter=*OnScreen.* --gtest_output=xml:" + session.ToWindows(report);
  const e2e::RunResult result = session.Run(e2e::WinProgram("cv_ui_tests.exe"), run);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u) << "the failures are in run-*.out among the artifacts";
  const std::string xml = e2e::ReadText(report);
  // However many such tests there are: some ran, and none failed.
  const std::size_t start = xml.find("<testsuites ");
  ASSERT_NE(start, std::string::npos) << xml;
  const std::string totals = xml.substr(start, xml.find('>', start) - start);
  EXPECT_EQ(totals.find(" tests=\"0\""), std::string::npos) << totals;
  EXPECT_NE(totals.find(" failures=\"0\""), std::string::npos) << totals;
}

}  // namespace
}  // namespace uitest
