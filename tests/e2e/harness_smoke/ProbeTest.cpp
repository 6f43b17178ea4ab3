// The probe reads a real window and a real message box: innersetup.exe shows them on request.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Config.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"

namespace fs = std::filesystem;

namespace {

std::string InnerSetupWith(const e2e::Session& session, const std::string& ini) {
  const std::string folder = session.Folder() + "/inner";
  fs::create_directories(folder);
  fs::copy_file(e2e::WinProgram("innersetup.exe"), folder + "/setup.exe");
  e2e::WriteText(folder + "/innersetup.ini", ini);
  return folder + "/setup.exe";
}

TEST(HarnessProbe, ReadsAWindowsPlacementAndPixelsAndClosesIt) {
  e2e::Session session;
  const std::string caption = "安装 Setup & more";
  e2e::WinProcess inner =
      session.Start(InnerSetupWith(session, "window=" + caption + "\nsleep=20000\nexitcode=4\n"));
  e2e::WindowQuery query;
  query.className = "CvInnerSetup";
  query.pid = inner.WindowsPid();
  const e2e::WindowInfo window = session.probe().Wait(query);
  EXPECT_EQ(window.title, caption);
  EXPECT_EQ(window.pid, inner.WindowsPid());
  EXPECT_TRUE(window.visible);
  // CreateWindowEx(40, 40, 320, 200), and the client area inside the frame, below the caption.
  EXPECT_EQ(window.rect, (e2e::Rect{40, 40, 360, 240}));
  EXPECT_GT(window.client.left, window.rect.left);
  EXPECT_GT(window.client.top, window.rect.top + 10);
  EXPECT_LT(window.client.right, window.rect.right);
  EXPECT_LT(window.client.bottom, window.rect.bottom);

  // Found by its exact title too, and listed; a wrong title matches nothing.
  e2e::WindowQuery byTitle;
  byTitle.title = caption;
  EXPECT_EQ(session.probe().Wait(byTitle).hwnd, window.hwnd);
  ASSERT_EQ(session.probe().List(query).size(), 1u);
  byTitle.title = caption + "!";
  EXPECT_TRUE(session.probe().List(byTitle).empty());

  // The client area is painted with the button face colour; the whole window's capture includes
  // the frame, so it is larger and holds the same colour in its middle.
  const e2e::Image client = session.probe().Capture(window.hwnd, e2e::Area::kClient, "client");
  EXPECT_EQ(client.Width(), window.client.Width());
  EXPECT_EQ(client.Height(), window.client.Height());
  const e2e::Rgb face = client.At(client.Width() / 2, client.Height() / 2);
  EXPECT_EQ(client.Count(face), client.Width() * client.Height());
  const e2e::Image whole = session.probe().Capture(window.hwnd);
  EXPECT_EQ(whole.Width(), 320);
  EXPECT_EQ(whole.Height(), 200);
  EXPECT_NE(whole.At(whole.Width() / 2, 5), face);  // the caption bar
  const std::vector<e2e::Rgb> points =
      session.probe().Pixels(window.hwnd, e2e::Area::kClient, {{0, 0}, {10, 20}});
  EXPECT_EQ(points, (std::vector<e2e::Rgb>{face, face}));
  const e2e::Image screen = session.probe().CaptureScreen();
  EXPECT_EQ(screen.At(window.client.left + 5, window.client.top + 5), face);
  // At depth 24 the X server's own picture of the screen is the same, pixel for pixel: colour
  // channels and coordinates of the probe's capture are right.
  const std::string xShot = session.Folder() + "/x.bmp";
  e2e::RunTool({"import", "-display", ":" + std::to_string(session.DisplayNumber()), "-window",
                "root", "BMP3:" + xShot},
               {}, e2e::Milliseconds(20000));
  const e2e::Image fromX = e2e::LoadBmp(xShot);
  ASSERT_EQ(fromX.Width(), screen.Width());
  ASSERT_EQ(fromX.Height(), screen.Height());
  int differ = 0;
  for (int y = 0; y < screen.Height(); ++y) {
    for (int x = 0; x < screen.Width(); ++x) differ += screen.At(x, y) != fromX.At(x, y);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_NE(screen.At(0, 0).r, screen.At(0, 0).b);  // the desktop is not grey: R and B tell apart
  session.Screenshot("inner-window");

  session.probe().Close(window.hwnd);
  session.probe().WaitGone(query, e2e::Milliseconds(5000));
  const e2e::RunResult result = inner.Wait(e2e::Milliseconds(5000));
  EXPECT_EQ(result.exitCode, 4u);
}

struct MessageBoxCase {
  const char* name;
  const char* locale;
  const char* okLabel;
};

void PrintTo(const MessageBoxCase& c, std::ostream* out) {
  *out << c.name;
}

class HarnessMessageBox : public ::testing::TestWithParam<MessageBoxCase> {};

TEST_P(HarnessMessageBox, ReadsTheTextAndPressesOk) {
  e2e::SessionOptions options;
  options.locale = GetParam().locale;
  e2e::Session session(options);
  // Written with "\\r\\n" in the settings file, shown with a real line break.
  e2e::WinProcess inner =
      session.Start(InnerSetupWith(session, "msgbox=意外错误\\r\\n  second line\nexitcode=9\n"));
  const e2e::MessageBoxInfo box = session.probe().ReadMessageBox(inner.WindowsPid());
  EXPECT_EQ(box.caption, "innersetup");
  EXPECT_EQ(box.text, "意外错误\r\n  second line");
  EXPECT_TRUE(box.hasIcon);
  EXPECT_TRUE(box.hasOk);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{GetParam().okLabel}));
  session.Screenshot("message-box");
  EXPECT_TRUE(inner.Running());
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(inner.Wait(e2e::Milliseconds(5000)).exitCode, 9u);
  EXPECT_FALSE(session.probe().FindMessageBox(0, e2e::Milliseconds(200)));
}

INSTANTIATE_TEST_SUITE_P(Cases, HarnessMessageBox,
                         ::testing::Values(MessageBoxCase{"English", "C.UTF-8", "OK"},
                                           MessageBoxCase{"Chinese", "zh_CN.UTF-8", "确定"}),
                         [](const ::testing::TestParamInfo<MessageBoxCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HarnessProbe, WaitsAreBounded) {
  e2e::Session session;
  e2e::WindowQuery nothing;
  nothing.className = "NoSuchClass";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(session.probe().Find(nothing, e2e::Milliseconds(300)));
  EXPECT_THROW(session.probe().Wait(nothing, e2e::Milliseconds(300)), e2e::HarnessError);
  EXPECT_THROW(session.probe().ReadMessageBox(0, e2e::Milliseconds(300)), e2e::HarnessError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
