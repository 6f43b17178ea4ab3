#include "support/RecordingUi.h"

#include "core/LauncherState.h"

namespace cvtest {

bool RecordingUi::ShowSplash(const std::string& sourceDir) {
  calls.push_back("ShowSplash " + sourceDir);
  return splashFound;
}

void RecordingUi::ShowProgressWindow(bool splashShown, const std::u16string& caption) {
  windowCaption = caption;
  calls.push_back(std::string("ShowProgressWindow ") + (splashShown ? "corner" : "centred"));
}

void RecordingUi::SetStatusText(const std::string& title, std::uint32_t codePage,
                                const std::u16string& sentence) {
  titleCodePage = codePage;
  statusSentence = sentence;
  calls.push_back("SetStatusText " + title);
}

void RecordingUi::SetGaugeMax(std::int32_t payloadSize) {
  calls.push_back("SetGaugeMax " + std::to_string(payloadSize));
}

void RecordingUi::AdvanceGauge(std::int32_t count) {
  advanced += count;
  ++advanceCalls;
  if (calls.empty() || calls.back() != "AdvanceGauge") calls.push_back("AdvanceGauge");
}

void RecordingUi::CloseWindows() {
  calls.push_back("CloseWindows");
}

void RecordingUi::ShowErrorBox(const std::u16string& text, const std::u16string& caption) {
  if (atErrorBox) atErrorBox();
  calls.push_back("ShowErrorBox");
  errorBoxes.push_back(text);
  errorCaptions.push_back(caption);
}

std::u16string BytesAsUtf16(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) units.push_back(static_cast<unsigned char>(byte));
  return units;
}

int RecordingServices::DrawNumber() {
  ++drawCount;
  if (alwaysDraw >= 0) return alwaysDraw;
  // drawCount already includes this draw and the scripted ones: after two scripted draws the third
  // call gives 503.
  if (draws.empty()) return 500 + drawCount;
  const int next = draws.front();
  draws.pop_front();
  return next;
}

std::int32_t RecordingServices::RunAndWait(const std::string& commandLine, int showMode,
                                           std::string* failure,
                                           const std::function<void()>& afterStart) {
  commandLines.push_back(commandLine);
  showModes.push_back(showMode);
  // Read before afterStart, which may close the file; later the flag would no longer show the
  // state at the start.
  innerHeldAtStart = cv::Launcher().InnerSetup.IsOpen();
  // As the system's runner does: the start has been tried before anything else happens.
  if (afterStart) afterStart();
  if (!startFailure.empty()) {
    *failure = startFailure;
    // A failed start has still run afterStart, but not innerProgram.
    return -1;
  }
  if (innerProgram) innerProgram();
  return exitCode;
}

void RecordingServices::ReportFailure(const std::string& description) {
  reported.push_back(description);
  if (ui) ui->calls.push_back("ReportFailure " + description);
}

}  // namespace cvtest
