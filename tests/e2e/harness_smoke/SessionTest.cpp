// A session comes up with the screen, code page and temporary folder asked for, and leaves
// nothing running when it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "harness/Session.h"

namespace fs = std::filesystem;

namespace {

// When the socket file of a display was made, or 0 when there is none. Tests run side by side,
// so the number of a display that has ended may be taken by another test's server at once: only
// a socket made by the same server counts as left behind.
long long SocketBirth(const std::string& socket) {
  struct stat info {};
  if (::stat(socket.c_str(), &info) != 0) return 0;
  return static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
}

TEST(HarnessSession, EndsEveryProcessItStarted) {
  std::string prefix;
  std::string work;
  pid_t xvfb = 0;
  std::string socket;
  long long socketBirth = 0;
  {
    e2e::Session session;
    prefix = session.Prefix();
    work = fs::path(prefix).parent_path().string();
    xvfb = session.DisplayPid();
    socket = "/tmp/.X11-unix/X" + std::to_string(session.DisplayNumber());
    socketBirth = SocketBirth(socket);
    ASSERT_TRUE(e2e::ProcessAlive(xvfb));
    // The keeper and the wineserver at least.
    EXPECT_GE(e2e::ProcessesOfPrefix(prefix).size(), 2u);
    EXPECT_NE(socketBirth, 0);
  }
  EXPECT_FALSE(e2e::ProcessAlive(xvfb));
  EXPECT_TRUE(e2e::ProcessesOfPrefix(prefix).empty());
  EXPECT_NE(SocketBirth(socket), socketBirth) << socket << " was left behind";
  EXPECT_FALSE(fs::exists(work));
}

struct ScreenCase {
  const char* name;
  int width;
  int height;
  int depth;
  const char* locale;
  int bitsPerPixel;
  unsigned codePage;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.name;
}

class HarnessScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(HarnessScreen, WindowsSeesTheScreenAndCodePageAskedFor) {
  const ScreenCase& c = GetParam();
  e2e::SessionOptions options;
  options.width = c.width;
  options.height = c.height;
  options.depth = c.depth;
  options.locale = c.locale;
  e2e::Session session(options);
  const e2e::Metrics metrics = session.probe().ReadMetrics();
  EXPECT_EQ(metrics.screenWidth, c.width);
  EXPECT_EQ(metrics.screenHeight, c.height);
  EXPECT_EQ(metrics.bitsPerPixel, c.bitsPerPixel);
  EXPECT_EQ(metrics.ansiCodePage, c.codePage);
  const std::string shot = session.Screenshot("desktop");
  EXPECT_EQ(fs::path(shot).extension(), c.depth == 24 ? ".png" : ".bmp");
  EXPECT_GT(fs::file_size(shot), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarnessScreen,
    ::testing::Values(ScreenCase{"Default", 800, 600, 24, "C.UTF-8", 32, 1252},
                      ScreenCase{"Chinese640x480x16", 640, 480, 16, "zh_CN.UTF-8", 16, 936},
                      ScreenCase{"LowColour", 800, 600, 8, "C.UTF-8", 8, 1252}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST(HarnessSession, TemporaryFolderOverrideWithABlank) {
  e2e::SessionOptions options;
  options.tempFolder = "C:\\temp dir\\cv";
  e2e::Session session(options);
  EXPECT_EQ(session.probe().ReadMetrics().tempPath, "C:\\temp dir\\cv\\");
  EXPECT_EQ(session.TempFolder(), session.DriveC() + "/temp dir/cv");
  EXPECT_TRUE(fs::is_directory(session.TempFolder()));
}

TEST(HarnessSession, DefaultTemporaryFolderIsTheUsersTemp) {
  e2e::Session session;
  const std::string reported = session.probe().ReadMetrics().tempPath;
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(session.ToUnix(reported.substr(0, reported.size() - 1)), session.TempFolder());
  EXPECT_TRUE(fs::is_directory(session.TempFolder()));
}

}  // namespace
