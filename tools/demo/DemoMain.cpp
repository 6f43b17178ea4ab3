// cv_demo OUTPUT_FOLDER CVPACK: the newcomer's tour. Makes a demo medium with cvpack (a splash
// picture, a few files with Chinese and ASCII names, the sample inner program as Setup.exe), runs
// setup.exe from it under Wine (on the user's display when there is one, else on a virtual
// screen), and tells what happened: where the screenshots are, what the inner program received,
// whether every file arrived intact, and whether the temporary folder is gone.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/Bitmap.h"
#include "harness/Config.h"
#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "harness/WineChoice.h"

namespace fs = std::filesystem;

namespace {

// One demo file under both of its names, with the bytes it must still have after unpacking. The
// file is written to the source folder as utf8Name, while the inner program's record is searched
// by gbkName, so the two must spell the same name.
struct SourceFile {
  std::string utf8Name;  // as the vendor names it
  std::string gbkName;   // as the package holds it, and the inner program sees it
  std::string data;
};

// Steps a linear congruential generator once per byte, so the same size and seed give the same
// bytes on each run. The unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
std::string PseudoRandom(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  for (char& c : data) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    c = static_cast<char>(seed >> 24);
  }
  return data;
}

// The GBK names are written as hex escapes, and an escape runs on for as long as hex digits
// follow. The dot of ".txt" ends it here, but a letter from a to f in that place would be
// swallowed. data.bin is 48 << 20 = 50331648 bytes.
std::vector<SourceFile> DemoFiles() {
  return {
      {"readme.txt", "readme.txt", "Corvane demo installation.\r\n"},
      {"说明.txt", "\xCB\xB5\xC3\xF7.txt", "\xD5\xE2\xCA\xC7\xD1\xDD\xCA\xBE\xB0\xB2\xD7\xB0\r\n"},
      // Big enough that the progress window stays up for a screenshot.
      {"data.bin", "data.bin", PseudoRandom(48u << 20, 7)},
  };
}

void WriteSplash(const std::string& path) {
  const int width = 400;
  const int height = 240;
  std::vector<e2e::Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Multiplying before dividing keeps the integer gradient: 180 / width alone would be 0.
      // Shade runs from 40 at x = 0 through 130 at x = 200 to 219 at x = 399, so it fits a byte.
      const auto shade = static_cast<std::uint8_t>(40 + 180 * x / width);
      pixels.push_back(
          {static_cast<std::uint8_t>(shade / 3), static_cast<std::uint8_t>(shade / 2), shade});
    }
  }
  e2e::Image(width, height, std::move(pixels)).SaveBmp(path);
}

void Step(const std::string& text) {
  // std::endl flushes, so the line is seen before the slow step it announces.
  std::cout << "demo: " << text << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: cv_demo OUTPUT_FOLDER CVPACK\n";
    return 2;
  }
  try {
    e2e::UseWineOfTheBuild();
    // Made absolute, so the paths built from it hold whatever working folder a started program
    // has.
    const fs::path out = fs::absolute(argv[1]);
    const std::string cvpack = argv[2];
    const fs::path source = out / "source";
    const fs::path medium = out / "medium";
    const fs::path screens = out / "screens";
    // What an earlier run left in these three folders is deleted; anything else in the output
    // folder stays.
    for (const fs::path& folder : {source, medium, screens}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }

    Step("making the source folder " + source.string());
    const std::vector<SourceFile> files = DemoFiles();
    for (const SourceFile& file : files)
      e2e::WriteText((source / file.utf8Name).string(), file.data);
    fs::copy_file(e2e::WinProgram("innersetup.exe"), source / "Setup.exe");
    const std::string inner = e2e::ReadText((source / "Setup.exe").string());

    Step("packing it with cvpack into " + medium.string());
    const e2e::ToolResult packed =
        e2e::RunTool({cvpack, "create", source.string(), "-o", medium.string(), "--title",
                      "Corvane 演示安装程序", "--quiet"},
                     {}, e2e::Milliseconds(120000), false);
    if (packed.status != 0) throw e2e::HarnessError("cvpack failed:\n" + packed.output);
    // This is the launcher, put beside the finished package; the Setup.exe in the source folder is
    // the inner program that was packed.
    fs::copy_file(e2e::WinProgram("setup.exe"), medium / "setup.exe");
    WriteSplash((medium / "Setup.bmp").string());

    e2e::SessionOptions options;
    options.locale = "zh_CN.UTF-8";
    // On the user's own display when there is one (Wine's desktop then opens there as a window).
    const std::string launcherKind = e2e::WinArchitecture() == "x86_64"
                                         ? "the x86-64 setup.exe under wine64"
                                         : "setup.exe under Wine";
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none, and CV_DEMO_VIRTUAL forces the virtual screen even when set
    // to an empty value.
    if (display != nullptr && *display != '\0' && std::getenv("CV_DEMO_VIRTUAL") == nullptr) {
      options.display = display;
      Step("starting " + launcherKind + " on display " + options.display +
           " (an 800x600 Wine desktop, code page 936)");
    } else {
      Step("starting " + launcherKind + " (a virtual 800x600 screen, code page 936)");
    }
    e2e::Session session(options);
    e2e::RunOptions run;
    run.timeout = e2e::Milliseconds(180000);
    e2e::WinProcess launcher = session.Start((medium / "setup.exe").string(), run);
    e2e::WindowQuery ours;
    ours.pid = launcher.WindowsPid();
    ours.title = "安装";
    std::vector<std::string> shots;
    if (session.probe().Find(ours, e2e::Milliseconds(60000))) {
      shots.push_back(session.Screenshot("progress-at-start"));
      // A moment later the gauge has moved on.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      // The launcher may have ended during the pause, and a picture taken then would not show its
      // window.
      if (launcher.Running()) shots.push_back(session.Screenshot("progress-under-way"));
    }
    const e2e::RunResult result = launcher.Wait();
    for (std::string& shot : shots) {
      const fs::path kept = screens / fs::path(shot).filename();
      fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
      // From here on the list names the copy in screens, which is the path printed below.
      shot = kept.string();
    }

    std::cout << "\n== What happened ==\n";
    std::cout << "setup.exe ended with exit code " << result.exitCode << "\n";
    for (const std::string& shot : shots) {
      std::cout << "screenshot of the splash and the progress window: " << shot << "\n";
    }
    if (shots.empty()) std::cout << "the progress window was not seen in time for a screenshot\n";
    const std::vector<e2e::InnerSetupRun> runs = session.InnerSetupRuns();
    // Zero runs or several already fail the demo, and the files are compared only when there is
    // exactly one.
    bool intact = runs.size() == 1;
    if (runs.size() != 1) {
      std::cout << "the inner program ran " << runs.size() << " times (expected once)\n";
    } else {
      const e2e::InnerSetupRun& seen = runs[0];
      std::cout << "the inner program was started as: " << seen.commandLine << "\n"
                << "  in the working folder " << seen.workingFolder << "\n"
                << "  from " << seen.folder << "\n";
      std::vector<SourceFile> expected = files;
      expected.push_back({"Setup.exe", "Setup.exe", inner});
      for (const SourceFile& file : expected) {
        const e2e::InnerSetupFile* got = seen.File(file.gbkName);
        // A file the inner program did not record gives a null pointer, which the first test turns
        // into WRONG before anything is read through it.
        const bool ok =
            got && got->size == file.data.size() && got->adler32 == e2e::Adler32Of(file.data);
        intact = intact && ok;
        std::cout << "  " << (ok ? "intact  " : "WRONG   ") << file.utf8Name << " ("
                  << file.data.size() << " bytes)\n";
      }
    }
    bool cleaned = true;
    // Only names directly in the folder that begin with "~cv" count: rfind with position 0 can
    // match nowhere but at the start.
    for (const auto& entry : fs::directory_iterator(session.TempFolder())) {
      if (entry.path().filename().string().rfind("~cv", 0) == 0) cleaned = false;
    }
    std::cout << (cleaned ? "the temporary folder is gone\n"
                          : "a temporary folder was left behind\n");
    std::cout << "the medium is in " << medium.string() << "\n";
    // A missing screenshot is reported above but does not change the exit code.
    return result.exitCode == 0 && intact && cleaned ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cerr << "demo: " << failure.what() << "\n";
    return 1;
  }
}
