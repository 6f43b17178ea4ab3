/*
 * Drives one run of formtest.exe through two marker files in the medium folder. The constructor
 * starts the program and waits for "ready", whose first line tells whether a splash was shown. The
 * window queries then go through the session's probe, narrowed to this process. Writing "stop"
 * asks the program to end, either from Stop, which checks the result, or from the destructor when
 * Stop was not called.
 */
#include "ui/FormTestRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "harness/Config.h"
#include "harness/Errors.h"

namespace fs = std::filesystem;

namespace uitest {

namespace {

const std::string kProgressTitle = "\xE5\xAE\x89\xE8\xA3\x85";  // 安装, UTF-8
constexpr char kFormClass[] = "CvLauncherForm";

// Adds the quotes but escapes nothing, so the text must not contain a quote itself.
std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

void WriteSplashPicture(const std::string& path, int width, int height) {
  std::vector<e2e::Rgb> pixels;
  // Casting the width first makes the product a size_t, not an int that could overflow.
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x == 0 && y == 0) {
        pixels.push_back(e2e::Rgb::FromHex(0x00FF00));
      } else {
        // An odd width gives the extra column to the right half: at width 5, columns 0 and 1 are
        // left, 2 to 4 right.
        pixels.push_back(e2e::Rgb::FromHex(x < width / 2 ? 0xCC3333 : 0x3333CC));
      }
    }
  }
  e2e::Image(width, height, std::move(pixels)).SaveBmp(path);
}

std::string MakeMedium(e2e::Session& session, const std::string& name) {
  const std::string medium = session.Folder() + "/" + name;
  fs::create_directories(medium);
  // Overwriting lets a folder be prepared twice; pictures already in it stay.
  fs::copy_file(e2e::WinProgram("formtest.exe"), medium + "/formtest.exe",
                fs::copy_options::overwrite_existing);
  return medium;
}

FormTestRun::FormTestRun(e2e::Session& session, const std::string& medium,
                         const FormTestOptions& options)
    : session_(session), stopFile_(medium + "/stop"), process_([&] {
        // Markers from an earlier run in the same folder must go before the start: an old "ready"
        // would end the wait below at once. Removing a missing file is no error.
        fs::remove(medium + "/ready");
        fs::remove(medium + "/stop");
        std::string args = "--wait 60000 --title " + Quoted(options.title) + " --ready-file " +
                           Quoted(session.ToWindows(medium + "/ready")) + " --stop-file " +
                           Quoted(session.ToWindows(medium + "/stop"));
        if (options.min) args += " --min " + std::to_string(*options.min);
        if (options.max) args += " --max " + std::to_string(*options.max);
        // One --advance per count, in the order given.
        for (const std::int32_t count : options.advances) {
          args += " --advance " + std::to_string(count);
        }
        if (options.errorBox) args += " --error-box";
        e2e::RunOptions run;
        run.args = args;
        run.timeout = std::chrono::milliseconds(90000);
        return session.Start(medium + "/formtest.exe", run);
      }()) {
  const std::string ready = medium + "/ready";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Looks every 20 ms and gives up early if the program ends, rather than sitting out the 30 s.
  while (!fs::exists(ready)) {
    if (!process_.Running())
      throw e2e::HarnessError("formtest ended before its windows were ready");
    if (std::chrono::steady_clock::now() > deadline) {
      throw e2e::HarnessError("formtest's windows were not ready after 30 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(ready);
  std::string line;
  std::getline(in, line);
  // Needs the exact line; anything else, even an empty file, counts as no splash.
  splashShown_ = line == "splash=1";
}

// Covers a test that leaves early, for example on a failed ASSERT. The outcome is not checked
// here.
FormTestRun::~FormTestRun() {
  if (!stopped_) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // wait starts.
    std::ofstream(stopFile_).put('\n');
    process_.Wait(std::chrono::milliseconds(20000));
  }
}

e2e::WindowInfo FormTestRun::Progress() {
  e2e::WindowQuery query;
  query.className = kFormClass;
  // Both windows share the class, so the title tells them apart.
  query.title = kProgressTitle;
  query.pid = process_.WindowsPid();
  return session_.probe().Wait(query);
}

std::optional<e2e::WindowInfo> FormTestRun::Splash() {
  e2e::WindowQuery query;
  query.className = kFormClass;
  query.title = "Form2";
  query.pid = process_.WindowsPid();
  // A hidden splash is returned too. List does not wait as Wait does, so a missing one gives
  // nullopt straight away.
  query.visibleOnly = false;
  const std::vector<e2e::WindowInfo> found = session_.probe().List(query);
  if (found.empty()) return std::nullopt;
  return found.front();
}

e2e::Image FormTestRun::ProgressClient(const std::string& name) {
  return session_.probe().Capture(Progress().hwnd, e2e::Area::kClient, name);
}

void FormTestRun::Stop() {
  // Set before the wait, so the destructor does not ask and wait again even if Wait throws.
  stopped_ = true;
  std::ofstream(stopFile_).put('\n');
  const e2e::RunResult result = process_.Wait(std::chrono::milliseconds(20000));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u) << "formtest failed";
}

// Box area less the matching pixels: for the 239 by 53 label box, 12667 minus 12000 matches leaves
// 667.
int CountOther(const e2e::Image& image, e2e::Rgb colour, const Box& box) {
  return box.width * box.height - image.Count(colour, box.left, box.top, box.width, box.height);
}

}  // namespace uitest
