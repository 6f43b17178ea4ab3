// formtest.exe: opens the launcher's two windows with chosen inputs and waits, so the windows
// can be looked at and measured before a package exists. It drives them through the same
// operations the launch sequence uses, in the same order:
//
//   formtest [--source DIR] [--title TEXT | --title-hex HEX] [--min N] [--max N]
//            [--advance N]... [--error-box] [--wait MS]
//
// --source   the folder searched for Setup.bmp / Setup16.bmp (default: formtest's own folder)
// --title    the package title, as the system's ANSI bytes; --title-hex gives the bytes in hex
// --min/max  the gauge's bounds (MinValue first, then SetGaugeMax); without them 0 and 100
// --advance  AdvanceGauge by N (repeatable)
// --error-box  after the windows, the launcher's general error box over them
// --wait     how long the windows stay, pumping events (default 3000 ms); the caption's close
//            box only hides the progress window, so the wait goes on
// --ready-file PATH  written (holding "splash=0" or "splash=1") once everything is painted
// --stop-file PATH   ends the wait early once it exists
//
// It prints "splash=0|1", then "ready" once everything is painted, and "closed" at the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "ui/Application.h"
#include "ui/FormsProgressUi.h"
#include "ui/WideText.h"

namespace {

struct Options {
  std::string source;
  std::string title = "Form test";
  bool hasMin = false;
  bool hasMax = false;
  std::int32_t min = 0;
  std::int32_t max = 100;
  std::vector<std::int32_t> advances;
  bool errorBox = false;
  DWORD waitMs = 3000;
  std::string readyFile;
  std::string stopFile;
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

std::string Narrow(const ui::WideString& wide) {
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  options.source = Narrow(ui::TApplication::Instance().ProgramFolder());
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--error-box") {
      options.errorBox = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "formtest: %s wants a value\n", name.c_str());
      std::exit(2);
    }
    const std::string value = argv[++i];
    if (name == "--source") {
      options.source = value;
      if (options.source.back() != '\\') options.source += '\\';
    } else if (name == "--title") {
      options.title = value;
    } else if (name == "--title-hex") {
      options.title = FromHex(value);
    } else if (name == "--min") {
      options.hasMin = true;
      options.min = std::atoi(value.c_str());
    } else if (name == "--max") {
      options.hasMax = true;
      options.max = std::atoi(value.c_str());
    } else if (name == "--advance") {
      options.advances.push_back(std::atoi(value.c_str()));
    } else if (name == "--ready-file") {
      options.readyFile = value;
    } else if (name == "--stop-file") {
      options.stopFile = value;
    } else if (name == "--wait") {
      options.waitMs = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else {
      std::fprintf(stderr, "formtest: unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  return options;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

bool Exists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Written whole under another name first, so a reader never sees half of it.
void WriteReadyFile(const std::string& path, bool splashShown) {
  if (path.empty()) return;
  const std::string partial = path + ".part";
  if (FILE* file = std::fopen(partial.c_str(), "wb")) {
    std::fprintf(file, "splash=%d\n", splashShown ? 1 : 0);
    std::fclose(file);
    MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

// Pumps events until the time is up or the stop file appears, sleeping while there are none.
void Wait(ui::FormsProgressUi& window, DWORD waitMs, const std::string& stopFile) {
  constexpr DWORD kStopPollMs = 50;
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= waitMs || Exists(stopFile)) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(waitMs - elapsed, kStopPollMs),
                              QS_ALLINPUT);
    window.PumpEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  try {
    ui::FormsProgressUi window;
    const bool splashShown = window.ShowSplash(options.source);
    std::printf("splash=%d\n", splashShown ? 1 : 0);
    window.ShowProgressWindow(splashShown, ui::Utf16FromGbk(cv::texts::kProgressCaption));
    window.SetStatusText(options.title, 0, ui::Utf16FromGbk(cv::texts::kStatusSentence));
    if (options.hasMin) window.Form1()->Ng->SetMinValue(options.min);
    if (options.hasMax) window.SetGaugeMax(options.max);
    for (const std::int32_t count : options.advances) window.AdvanceGauge(count);
    window.PumpEvents();
    Say("ready");
    WriteReadyFile(options.readyFile, splashShown);
    if (options.errorBox)
      window.ShowErrorBox(ui::Utf16FromGbk(cv::texts::kErrorBoxGeneral),
                          ui::Utf16FromGbk(cv::texts::kCaptionError));
    Wait(window, options.waitMs, options.stopFile);
    window.CloseWindows();
    Say("closed");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "formtest: %s\n", e.what());
    return 1;
  }
  return 0;
}
