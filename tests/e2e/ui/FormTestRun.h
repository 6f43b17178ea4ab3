// The launcher's windows under Wine, opened by formtest.exe (tests/win/formtest) from a medium
// folder of the session with the chosen splash pictures, and measured through the probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/Bitmap.h"
#include "harness/Probe.h"
#include "harness/Session.h"

namespace uitest {

// The progress window's layout, in client coordinates.
struct Box {
  int left, top, width, height;
};
inline constexpr Box kIconBox{12, 10, 32, 32};
inline constexpr Box kLabelBox{58, 10, 239, 53};
inline constexpr Box kGaugeBox{58, 70, 239, 23};
inline constexpr int kClientWidth = 306;
inline constexpr int kClientHeight = 104;

inline const e2e::Rgb kNavy = e2e::Rgb::FromHex(0x000080);
inline const e2e::Rgb kWhite = e2e::Rgb::FromHex(0xFFFFFF);

// A picture for the medium: the left half in one colour, the right half in another, and the
// top-left pixel in a third, so size, position and orientation all show.
void WriteSplashPicture(const std::string& path, int width, int height);

struct FormTestOptions {
  std::string title = "Form test";
  std::optional<std::int32_t> min;
  std::optional<std::int32_t> max;
  std::vector<std::int32_t> advances;
  bool errorBox = false;
};

// One run of formtest.exe; the medium folder (Unix path) holds its copy and the pictures.
class FormTestRun {
 public:
  FormTestRun(e2e::Session& session, const std::string& medium, const FormTestOptions& options);
  ~FormTestRun();

  // What ShowSplash returned.
  bool SplashShown() const { return splashShown_; }
  // The progress window and the splash window (none when no splash was made).
  e2e::WindowInfo Progress();
  std::optional<e2e::WindowInfo> Splash();
  // The progress window's client area.
  e2e::Image ProgressClient(const std::string& name = "");
  // Lets formtest close its windows and end; its exit code must be 0.
  void Stop();
  e2e::WinProcess& Process() { return process_; }

 private:
  e2e::Session& session_;
  std::string stopFile_;
  e2e::WinProcess process_;
  bool splashShown_ = false;
  bool stopped_ = false;
};

// A medium folder in the session with formtest.exe in it; returns its Unix path.
std::string MakeMedium(e2e::Session& session, const std::string& name = "medium");

// Pixels of the image's box that differ from the colour.
int CountOther(const e2e::Image& image, e2e::Rgb colour, const Box& box);

}  // namespace uitest
