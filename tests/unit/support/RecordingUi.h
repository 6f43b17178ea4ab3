// Stand-ins for the windows and the machine services of the launch sequence: they record what
// the sequence asked of them, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/LaunchSequence.h"
#include "core/ProgressUi.h"

namespace cvtest {

class RecordingUi : public cv::ProgressUi {
 public:
  bool ShowSplash(const std::string& sourceDir) override;
  void ShowProgressWindow(bool splashShown, const std::u16string& caption) override;
  void SetStatusText(const std::string& title, std::uint32_t titleCodePage,
                     const std::u16string& sentence) override;
  void SetGaugeMax(std::int32_t payloadSize) override;
  void AdvanceGauge(std::int32_t count) override;
  void CloseWindows() override;
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ShowErrorBox(const std::u16string& text, const std::u16string& caption) override;

  // The calls in order; consecutive AdvanceGauge calls are summed into one line.
  std::vector<std::string> calls;
  // The texts shown, each as it was handed over.
  std::vector<std::u16string> errorBoxes;
  std::vector<std::u16string> errorCaptions;
  std::u16string windowCaption;   // of the progress window
  std::u16string statusSentence;  // what followed the title
  std::uint32_t titleCodePage = 0;
  std::int64_t advanced = 0;
  int advanceCalls = 0;
  int pumps = 0;
  std::function<void()> onPump;      // runs inside every pump, as a window event would
  std::function<void()> atErrorBox;  // looks at the machine as the box opens
  bool splashFound = false;          // what ShowSplash answers
};

// The unstamped table's conversion in the tests: every GBK byte becomes one UTF-16 unit, so a
// box compares with the bytes of core/Texts.h exactly; converting from 936 is the windows' own
// job, shown under Wine.
std::u16string BytesAsUtf16(std::string_view bytes);

class RecordingServices : public cv::LaunchServices {
 public:
  std::string ProgramFolder() override { return programFolder; }
  std::string ProgramFileName() override { return programFileName; }
  std::string TempFolder() override { return tempFolder; }
  // Hands out the scripted draws, then 500, 501, ...
  int DrawNumber() override;
  std::int32_t RunAndWait(const std::string& commandLine, int showMode, std::string* startFailure,
                          const std::function<void()>& afterStart) override;
  void ReportFailure(const std::string& description) override;
  void RequestRestart() override {
    ++restarts;
    if (atRestart) atRestart();
  }

  std::string programFolder;
  std::string programFileName = "setup.exe";
  std::string tempFolder;
  std::deque<int> draws;
  int alwaysDraw = -1;  // when 0 or more, every draw gives it
  int drawCount = 0;
  std::vector<std::string> commandLines;
  std::vector<int> showModes;
  bool innerHeldAtStart = false;  // the inner program was held open when its start was tried
  // Plays the inner setup program; it sees the folder it was started in via commandLines.
  std::function<void()> innerProgram;
  // When not empty, the inner program does not start and the runner says this.
  std::string startFailure;
  // What RunAndWait gives back when the inner program ran.
  std::int32_t exitCode = 0;
  int restarts = 0;
  // Looks at the machine at the moment the restart is asked for.
  std::function<void()> atRestart;
  // Failure descriptions reported, each also written into ui->calls when ui is set, so that
  // their order against the error box shows.
  std::vector<std::string> reported;
  RecordingUi* ui = nullptr;
};

}  // namespace cvtest
