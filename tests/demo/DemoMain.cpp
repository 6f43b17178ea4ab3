// cv_demo OUTPUT_FOLDER CVPACK: the newcomer's tour. Makes a demo medium with cvpack (a splash
// picture, a few files with Chinese and ASCII names, the sample inner program as Setup.exe), runs
// setup.exe from it under Wine (on the user's display when there is one, else on a virtual
// screen), and tells what happened: where the screenshots are, what the inner program received,
// whether every file arrived intact, and whether the temporary folder is gone.
//
// cv_demo --medium MEDIUM OUTPUT_FOLDER [--language LANGID]: the same for a publisher's own medium,
// run from a copy (the medium itself stays as it was), under the UI language asked (a Windows
// language identifier, 0409 for US English), so that a stamped launcher shows the texts it
// chooses for it. Wine takes the UI language, and the ANSI code page with it, from the Unix locale
// of its processes, so a language is a locale here. When the medium's inner program is the sample
// inner program (tests/win/innersetup), what it received and its exit code are read back from its
// log; another inner program is not ours, so the screenshots show what it did, and one that waits
// for a person is ended after a while.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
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

struct SourceFile {
  std::string utf8Name;  // as the vendor names it
  std::string gbkName;   // as the package holds it, and the inner program sees it
  std::string data;
};

std::string PseudoRandom(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  for (char& c : data) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return data;
}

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
      const auto shade = static_cast<std::uint8_t>(40 + 180 * x / width);
      pixels.push_back(
          {static_cast<std::uint8_t>(shade / 3), static_cast<std::uint8_t>(shade / 2), shade});
    }
  }
  e2e::Image(width, height, std::move(pixels)).SaveBmp(path);
}

void Step(const std::string& text) {
  std::cout << "demo: " << text << std::endl;
}

// How long a publisher's inner program may run before the demo takes its picture and ends it.
const e2e::Milliseconds kInnerProgramBound(30000);

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The file of that name in the folder, compared as Windows compares names; empty when none.
fs::path FindCaseBlind(const fs::path& folder, const std::string& name) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (Lower(entry.path().filename().string()) == Lower(name)) return entry.path();
  }
  return {};
}

// The entry count at the end of the catalogue.
long CatalogueCount(const fs::path& catalogue) {
  const std::string bytes = e2e::ReadText(catalogue.string());
  if (bytes.size() < 4) return -1;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    count |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i]))
             << (8 * i);
  }
  return static_cast<std::int32_t>(count);
}

// The Unix locales that give Wine these UI languages; C.UTF-8 reads as US English.
struct Language {
  unsigned id;
  const char* locale;
  const char* name;
};
const Language kLanguages[] = {
    {0x0409, "C.UTF-8", "English (United States)"},
    {0x0804, "zh_CN.UTF-8", "Chinese (Simplified)"},
    {0x0404, "zh_TW.UTF-8", "Chinese (Traditional)"},
    {0x0407, "de_DE.UTF-8", "German"},
    {0x0809, "en_GB.UTF-8", "English (United Kingdom)"},
    {0x040C, "fr_FR.UTF-8", "French"},
    {0x0410, "it_IT.UTF-8", "Italian"},
    {0x0411, "ja_JP.UTF-8", "Japanese"},
    {0x0412, "ko_KR.UTF-8", "Korean"},
    {0x0415, "pl_PL.UTF-8", "Polish"},
    {0x0416, "pt_BR.UTF-8", "Portuguese (Brazil)"},
    {0x0419, "ru_RU.UTF-8", "Russian"},
    {0x0C0A, "es_ES.UTF-8", "Spanish"},
};

std::string LanguageId(unsigned id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", id);
  return text;
}

// The language of a LANGID as given ("0409", "409", "0x0409"); raises on one not in the table.
const Language& FindLanguage(const std::string& given) {
  std::size_t used = 0;
  unsigned long id = 0;
  try {
    id = std::stoul(given, &used, 16);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != given.size() || id > 0xFFFF) {
    throw e2e::HarnessError(
        "--language takes a Windows language identifier in hexadecimal, such "
        "as 0409 (US English) or 0804 (Simplified Chinese), not " +
        given);
  }
  std::string known;
  for (const Language& language : kLanguages) {
    if (language.id == id) return language;
    known += " " + LanguageId(language.id);
  }
  throw e2e::HarnessError("the demo knows no locale for the language " + LanguageId(id) +
                          "; it knows" + known);
}

// The line the probe (tests/win/probe) writes on its standard error when it is started as an
// inner setup program, which reaches the launcher's; empty when there is none.
std::string ProbeStart(const std::string& standardError) {
  const std::string mark = "probe: started as ";
  const std::size_t at = standardError.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t end = standardError.find('\n', at);
  return standardError.substr(
      at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
}

// What the demo runs and what it expects of the run.
struct Plan {
  fs::path medium;  // the folder setup.exe is started from
  fs::path launcher;
  // The demo's own medium: the files the sample inner program must report, by their package
  // names. Empty for a publisher's medium.
  std::vector<SourceFile> expected;
  bool ownInnerProgram = false;
};

Plan MakeDemoMedium(const fs::path& out, const std::string& cvpack) {
  const fs::path source = out / "source";
  const fs::path medium = out / "medium";
  Step("making the source folder " + source.string());
  std::vector<SourceFile> files = DemoFiles();
  for (const SourceFile& file : files) e2e::WriteText((source / file.utf8Name).string(), file.data);
  fs::copy_file(e2e::WinProgram("innersetup.exe"), source / "Setup.exe");
  files.push_back({"Setup.exe", "Setup.exe", e2e::ReadText((source / "Setup.exe").string())});

  Step("packing it with cvpack into " + medium.string());
  const e2e::ToolResult packed =
      e2e::RunTool({cvpack, "create", source.string(), "-o", medium.string(), "--title",
                    "Corvane 演示安装程序", "--quiet"},
                   {}, e2e::Milliseconds(120000), false);
  if (packed.status != 0) throw e2e::HarnessError("cvpack failed:\n" + packed.output);
  fs::copy_file(e2e::WinProgram("setup.exe"), medium / "setup.exe");
  WriteSplash((medium / "Setup.bmp").string());
  return {medium, medium / "setup.exe", files, true};
}

// Copies a publisher's medium (its files; a medium has no folders) and picks the launcher to run:
// the medium's own setup.exe when this host can run it, else this build's, which the demo says.
Plan CopyPublisherMedium(const fs::path& given, const fs::path& out) {
  if (fs::is_regular_file(given)) {
    // A single file carries its package: it is the launcher, and no other can stand in for it.
    const fs::path medium = out / "medium";
    Step("copying " + given.string() + " to " + medium.string() + " (the file stays as it was)");
    const fs::path launcher = medium / "setup.exe";
    fs::copy_file(given, launcher);
    const std::string theirs = e2e::PeArchitecture(launcher.string());
    if (theirs != e2e::WinArchitecture()) {
      throw e2e::HarnessError(
          given.string() +
          (theirs.empty() ? " is no Windows program" : " is a " + theirs + " program") +
          ", and this host runs " + e2e::WinArchitecture() + " ones");
    }
    return {medium, launcher, {}, false};
  }
  if (!fs::is_directory(given)) throw e2e::HarnessError(given.string() + " is not a folder");
  for (const char* name : {"_SETUP.LST", "_SETUP.z", "_SETUP.LIB"}) {
    if (FindCaseBlind(given, name).empty()) {
      throw e2e::HarnessError(given.string() + " holds no " + name +
                              ": it is not a medium (cvpack create makes one)");
    }
  }
  const fs::path medium = out / "medium";
  Step("copying " + given.string() + " to " + medium.string() + " (the medium stays as it was)");
  for (const auto& entry : fs::directory_iterator(given)) {
    if (entry.is_regular_file()) fs::copy_file(entry.path(), medium / entry.path().filename());
  }
  fs::path launcher = FindCaseBlind(medium, "setup.exe");
  const std::string ours = e2e::WinArchitecture();
  std::string theirs;
  if (!launcher.empty()) theirs = e2e::PeArchitecture(launcher.string());
  if (launcher.empty() || theirs != ours) {
    Step(launcher.empty() ? "the medium has no setup.exe: using this build's"
         : theirs.empty() ? "the medium's setup.exe is no Windows program: using this build's"
                          : "this host runs no " + theirs +
                                " programs, as the medium's setup.exe "
                                "is: using this build's " +
                                ours + " launcher in its place");
    if (!launcher.empty()) fs::remove(launcher);
    launcher = medium / "setup.exe";
    fs::copy_file(e2e::WinProgram("setup.exe"), launcher);
  }
  return {medium, launcher, {}, false};
}

// What the inner program received, as the sample inner program recorded it.
void TellInnerSetupRun(const e2e::InnerSetupRun& seen) {
  std::cout << "the inner program was started as: " << seen.commandLine << "\n";
  for (std::size_t k = 1; k < seen.argv.size(); ++k) {
    std::cout << "  argv[" << k << "] as the C runtime reads it: " << seen.argv[k] << "\n";
  }
  std::cout << "  in the working folder " << seen.workingFolder << "\n"
            << "  from " << seen.folder << "\n";
  if (seen.complete) std::cout << "  and it ended with exit code " << seen.exitCode << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bool publisher = (argc == 4 || (argc == 6 && std::string(argv[4]) == "--language")) &&
                         std::string(argv[1]) == "--medium";
  if (argc != 3 && !publisher) {
    std::cerr
        << "usage: cv_demo OUTPUT_FOLDER CVPACK\n"
           "       cv_demo --medium MEDIUM_FOLDER|SINGLE_FILE OUTPUT_FOLDER [--language LANGID]\n";
    return 2;
  }
  try {
    // The demo's own medium is Chinese, as the launcher as built is.
    const Language& language = FindLanguage(argc == 6 ? argv[5] : "0804");
    e2e::UseWineOfTheBuild();
    const fs::path out = fs::absolute(publisher ? argv[3] : argv[1]);
    const fs::path screens = out / "screens";
    for (const fs::path& folder : {out / "source", out / "medium", screens}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    const Plan plan =
        publisher ? CopyPublisherMedium(fs::absolute(argv[2]), out) : MakeDemoMedium(out, argv[2]);

    e2e::SessionOptions options;
    options.locale = language.locale;
    // On the user's own display when there is one (Wine's desktop then opens there as a window).
    const std::string launcherKind = e2e::WinArchitecture() == "x86_64"
                                         ? "the x86-64 setup.exe under wine64"
                                         : "setup.exe under Wine";
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0' && std::getenv("CV_DEMO_VIRTUAL") == nullptr) {
      options.display = display;
    }
    // The demo's own medium says what it always said; a publisher's is told its UI language.
    const std::string screen = options.display.empty()
                                   ? "a virtual 800x600 screen"
                                   : "display " + options.display + " (an 800x600 Wine desktop";
    const std::string setting = publisher
                                    ? "UI language " + LanguageId(language.id) + " " + language.name
                                    : "code page 936";
    Step("starting " + launcherKind +
         (options.display.empty() ? " (" + screen + ", " + setting + ")"
                                  : " on " + screen + ", " + setting + ")"));
    e2e::Session session(options);
    const e2e::Metrics& metrics = session.StartMetrics();
    if (publisher) {
      if (metrics.uiLanguage != language.id) {
        throw e2e::HarnessError("under the locale " + std::string(language.locale) +
                                " Wine reports the UI language " + LanguageId(metrics.uiLanguage) +
                                ", not " + LanguageId(language.id));
      }
      Step("Wine reports the UI language " + LanguageId(metrics.uiLanguage) +
           " and the ANSI code page " + std::to_string(metrics.ansiCodePage) + " (locale " +
           language.locale + ")");
    }
    e2e::RunOptions run;
    run.timeout = e2e::Milliseconds(180000);
    e2e::WinProcess launcher = session.Start(plan.launcher.string(), run);
    e2e::WindowQuery ours;
    ours.pid = launcher.WindowsPid();
    // The launcher as built captions its progress window so; a stamped one as its profile says,
    // so there any window of the launcher's own will do.
    if (plan.ownInnerProgram) {
      ours.title = "安装";
    } else {
      ours.className = "CvLauncherForm";
    }
    std::vector<std::string> shots;
    // The window shows before anything is unpacked; a publisher's small medium may be unpacked
    // and handed over before a slow start lets the probe see it, so its wait is shorter.
    if (session.probe().Find(ours, e2e::Milliseconds(plan.ownInnerProgram ? 60000 : 15000))) {
      shots.push_back(session.Screenshot("progress-at-start"));
      // A moment later the gauge has moved on.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      if (launcher.Running()) shots.push_back(session.Screenshot("progress-under-way"));
    }
    bool innerEnded = true;
    std::size_t unpacked = 0;
    if (!plan.ownInnerProgram) {
      // A publisher's installer may wait for a person: give it a while, then take its picture,
      // count what the launcher unpacked for it, and end the session.
      const auto deadline = std::chrono::steady_clock::now() + kInnerProgramBound;
      while (launcher.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
      if (launcher.Running()) {
        innerEnded = false;
        shots.push_back(session.Screenshot("inner-program"));
        for (const auto& folder : fs::directory_iterator(session.TempFolder())) {
          if (folder.path().filename().string().rfind("~cv", 0) != 0) continue;
          for (const auto& file : fs::directory_iterator(folder.path())) {
            if (file.is_regular_file()) ++unpacked;
          }
        }
        launcher.Kill();
        session.KillWine();
      }
    }
    const e2e::RunResult result = innerEnded ? launcher.Wait() : e2e::RunResult{};
    for (std::string& shot : shots) {
      const fs::path kept = screens / fs::path(shot).filename();
      fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
      shot = kept.string();
    }

    std::cout << "\n== What happened ==\n";
    if (innerEnded) std::cout << "setup.exe ended with exit code " << result.exitCode << "\n";
    for (const std::string& shot : shots) std::cout << "screenshot: " << shot << "\n";
    if (shots.empty()) std::cout << "the progress window was not seen in time for a screenshot\n";
    bool intact = true;
    if (plan.ownInnerProgram) {
      const std::vector<e2e::InnerSetupRun> runs = session.InnerSetupRuns();
      intact = runs.size() == 1;
      if (runs.size() != 1) {
        std::cout << "the inner program ran " << runs.size() << " times (expected once)\n";
      } else {
        const e2e::InnerSetupRun& seen = runs[0];
        std::cout << "the inner program was started as: " << seen.commandLine << "\n"
                  << "  in the working folder " << seen.workingFolder << "\n"
                  << "  from " << seen.folder << "\n";
        for (const SourceFile& file : plan.expected) {
          const e2e::InnerSetupFile* got = seen.File(file.gbkName);
          const bool ok =
              got && got->size == file.data.size() && got->adler32 == e2e::Adler32Of(file.data);
          intact = intact && ok;
          std::cout << "  " << (ok ? "intact  " : "WRONG   ") << file.utf8Name << " ("
                    << file.data.size() << " bytes)\n";
        }
      }
    } else if (innerEnded) {
      const std::vector<e2e::InnerSetupRun> runs = session.InnerSetupRuns();
      const std::string probe = ProbeStart(launcher.StandardError());
      if (!runs.empty()) {
        std::cout << "the inner program is the sample inner program (tests/win/innersetup)\n";
        for (const e2e::InnerSetupRun& seen : runs) TellInnerSetupRun(seen);
      } else if (!probe.empty()) {
        std::cout << "the inner program is the probe (tests/win/probe), which said it was "
                     "started as: "
                  << probe << "\n";
      } else {
        std::cout << "the inner program is the medium's own: what it was started with is not "
                     "recorded (the sample inner program records it)\n";
      }
    } else {
      const long count = CatalogueCount(FindCaseBlind(plan.medium, "_SETUP.LST"));
      std::cout << "the inner program was still running after " << kInnerProgramBound.count() / 1000
                << " s (it is probably waiting for a person; see the last screenshot), and the "
                   "session was ended there\n"
                << "the launcher had unpacked " << unpacked;
      // A single file's catalogue is inside it.
      if (count >= 0) std::cout << " of the catalogue's " << count;
      std::cout << " files for it\n";
    }
    bool cleaned = true;
    if (innerEnded) {
      for (const auto& entry : fs::directory_iterator(session.TempFolder())) {
        if (entry.path().filename().string().rfind("~cv", 0) == 0) cleaned = false;
      }
      std::cout << (cleaned ? "the temporary folder is gone\n"
                            : "a temporary folder was left behind\n");
    }
    std::cout << "the medium is in " << plan.medium.string() << "\n";
    if (!innerEnded) return 0;
    // A stamped launcher may end with its inner program's code: the demo has told it.
    if (!plan.ownInnerProgram) return cleaned ? 0 : 1;
    return result.exitCode == 0 && intact && cleaned ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cerr << "demo: " << failure.what() << "\n";
    return 1;
  }
}
