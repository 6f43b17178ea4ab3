// Launch: the launcher's main routine. Splash and progress window, package check, temporary
// folder, extraction, hand-over to the inner setup program, clean-up and the restart request;
// with /S only the extraction into the launcher's own folder. Every failure ends in one error
// box; nothing escapes.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/ProgressUi.h"

namespace cv {

// What the launch sequence asks of the machine beyond files and folders. Tests replace it.
class LaunchServices {
 public:
  LaunchServices();
  virtual ~LaunchServices() = default;

  virtual std::string ProgramFolder();
  virtual std::string ProgramFileName();
  virtual std::string TempFolder();
  // A pseudo-random whole number from 0 to 998, from a generator seeded by the clock.
  virtual int DrawNumber();
  // os::RunAndWait: startFailure receives why a program could not be started; afterStart runs
  // as soon as the start has been tried, before the wait.
  virtual std::int32_t RunAndWait(const std::string& commandLine, int showMode,
                                  std::string* startFailure,
                                  const std::function<void()>& afterStart);
  virtual void RequestRestart();
  // Keeps a failure's own description where a support person can read it (the error box shows
  // only the context line).
  virtual void ReportFailure(const std::string& description);

 private:
  std::mt19937 random_;
};

// How many names the temporary folder drawing tries before it gives up.
constexpr int kMaxFolderDraws = 4 * 999;

// The name of the file that the inner program leaves in its folder to ask for a restart.
inline constexpr char kRestartMarker[] = "~~~~~~~~.~~~";

// arguments excludes the program name. Returns the exit code of the launcher: 0 without a
// profile, whatever happened. A stamped launcher may end with the inner program's code or one of
// its own (core/Unattended.h), and started with its quiet switch shows nothing on ui or
// anywhere else: it logs instead.
std::int32_t Launch(ProgressUi& ui, LaunchServices& services,
                    const std::vector<std::string>& arguments);

// The command line that starts the inner program: its path quoted, then the source folder in
// double quotes exactly as the inner program expects it.
std::string HandOverCommandLine(const std::string& targetDir, const std::string& sourceDir);

}  // namespace cv
