#include "core/LaunchSequence.h"

#include <chrono>
#include <utility>

#include "core/CommandLine.h"
#include "core/DeleteFolder.h"
#include "core/Extraction.h"
#include "core/LauncherState.h"
#include "core/LauncherTexts.h"
#include "core/NamesEncoding.h"
#include "core/PackageFiles.h"
#include "core/PackageReader.h"
#include "core/PackageSeal.h"
#include "core/Paths.h"
#include "core/RunLog.h"
#include "core/SilentProgressUi.h"
#include "core/Texts.h"
#include "core/Unattended.h"
#include "os/AnsiFace.h"

namespace cv {

namespace {

// What a run of a stamped launcher keeps beyond the launcher's state: its log, the arguments it
// may pass on and, for its exit code, the code of a failure in the stage under way. A launcher
// without a profile logs nothing and ends with 0 whatever happens.
struct Run {
  const cv::Profile* Profile = nullptr;
  bool Quiet = false;
  RunLog Log;
  std::vector<std::string> Arguments;  // the launcher's, without the quiet switch
  std::int32_t FailureCode = kExitOtherFailure;
  std::string FailureDetail;  // what the log says of the failure in place of its description

  std::int32_t ExitCode(std::int32_t code) const {
    return Profile != nullptr && Profile->ExitWithInnerCode ? code : 0;
  }
};

// An exit code as Windows reports it: a DWORD.
std::string CodeText(std::int32_t code) {
  return std::to_string(static_cast<std::uint32_t>(code));
}

const char* FailureLabel(std::int32_t code) {
  switch (code) {
    case kExitNoPackage:
      return "no package";
    case kExitUnpackingFailed:
      return "unpacking failed";
    case kExitStartFailed:
      return "the inner program could not be started";
    default:
      return "failed";
  }
}

// Forms the line only for a run that logs, so that a launcher without a profile does exactly
// what it always did. Never raises.
void LogFailure(const Run& run, const char* description) noexcept {
  if (!run.Log.Enabled()) return;
  try {
    run.Log.Line(
        "error " + std::to_string(run.FailureCode) + " (" + FailureLabel(run.FailureCode) +
        "): " + (run.FailureDetail.empty() ? std::string(description) : run.FailureDetail));
  } catch (...) {
    // Out of memory for the line: the exit code still tells.
  }
}

void CheckPackage(const std::string& sourceDir, Run& run) {
  if (ChooseCarriedPackage()) {
    if (run.Log.Enabled()) run.Log.Line("reading the package carried in " + LauncherPath());
    return;
  }
  struct PackageFile {
    const char* Name;
    const char* Missing;
  };
  static constexpr PackageFile kFiles[] = {{kCatalogueName, texts::kMissingLst},
                                           {kPayloadName, texts::kMissingZ},
                                           {kBlockFileName, texts::kMissingLib}};
  for (const PackageFile& file : kFiles) {
    if (!os::IsFile(sourceDir + file.Name)) {
      // The description is the box's own text, in code page 936; the log names the file.
      if (run.Log.Enabled()) {
        run.FailureDetail = "the package file " + sourceDir + file.Name + " is missing";
      }
      throw Failure(file.Missing);
    }
  }
}

// Holds the folder just made, so that from here to its removal nobody can rename, delete or
// replace it. What is held must be the folder made: not a link put in its place, and empty.
void HoldTemporaryFolder(const std::string& folder) {
  LauncherState& state = Launcher();
  state.TargetHold = os::FolderHold::Open(folder);
  if (!os::ListFolder(folder).empty()) {
    state.TargetHold.Release();
    throw Failure("the temporary folder " + folder + " was replaced before it could be held");
  }
}

std::string CreateTemporaryFolder(const std::string& tempFolder, LaunchServices& services) {
  for (int attempt = 0; attempt < kMaxFolderDraws; ++attempt) {
    std::string name = tempFolder + "~cv" + std::to_string(services.DrawNumber()) + ".dir";
    // Creating is the test for a free name, so two launchers never share a folder. A name that
    // anything holds is drawn again; any other failure raises with the system's reason.
    if (os::CreatePrivateFolder(name)) {
      HoldTemporaryFolder(name);
      return name;
    }
  }
  throw Failure("no free name for a temporary folder in " + tempFolder + " after " +
                std::to_string(kMaxFolderDraws) + " draws");
}

// Hands over to the inner program and cleans up after it. Returns normally in every case the
// inner program itself can cause, with the exit code a stamped launcher ends with.
std::int32_t HandOver(LauncherState& state, LaunchServices& services, Run& run) {
  state.TargetDir = WithTrailingBackslash(state.TargetDir);
  if (state.InPlaceMode) {
    if (run.Log.Enabled()) run.Log.Line("unpacked into " + state.TargetDir);
    return 0;
  }
  // Without a profile the exit code is ignored, but a program that never started is a failure
  // like any other of the hand-over: the user would otherwise watch the windows close and
  // nothing happen.
  std::string startFailure;
  const std::string commandLine =
      HandOverCommandLine(state.TargetDir, state.SourceDir, run.Profile, run.Arguments);
  if (run.Log.Enabled()) run.Log.Line("starting " + commandLine);
  // The hold keeps the checked file from changing until it starts. Once its process exists the
  // hold protects nothing, and it would refuse the inner program its own file opened without
  // sharing: it ends as soon as the start has been tried.
  const std::int32_t innerCode = services.RunAndWait(commandLine, os::kShowNormal, &startFailure,
                                                     [&state] { state.InnerSetup = os::File(); });
  state.InnerSetup = os::File();
  if (!startFailure.empty()) {
    // Nothing will ever use what was unpacked, and a retry unpacks it again: it goes before the
    // box, which could not say where it lies.
    DeleteFolder(state.TargetDir, std::move(state.TargetHold));
    run.FailureCode = kExitStartFailed;
    throw Failure(startFailure);
  }
  if (run.Log.Enabled())
    run.Log.Line("the inner program ended with exit code " + CodeText(innerCode));
  std::int32_t code = innerCode;
  const std::string marker = state.TargetDir + kRestartMarker;
  if (os::IsFile(marker)) {
    os::RemoveFile(marker);
    DeleteFolder(state.TargetDir, std::move(state.TargetHold));
    // A deployment tool restarts the machine when it sees fit, and only if told: a quiet run
    // that reports its outcome says "restart required" rather than restart under it. The inner
    // program's own failure, or its own restart code, says more and stays.
    if (run.Quiet && run.Profile->ExitWithInnerCode) {
      if (code == 0) code = kExitRestartRequired;
      if (run.Log.Enabled())
        run.Log.Line("the inner program asked for a restart; none is made in quiet mode");
    } else {
      if (run.Log.Enabled()) run.Log.Line("the inner program asked for a restart; it is requested");
      services.RequestRestart();
    }
  } else {
    DeleteFolder(state.TargetDir, std::move(state.TargetHold));
  }
  return code;
}

// Runs one stage of the sequence; a failure leaving it carries the stage's context line.
template <typename Stage>
void WithContext(ProfileText context, Stage stage) {
  try {
    stage();
  } catch (...) {
    Launcher().ErrorContext = Text(context);
    throw;
  }
}

// The handler of the outer guard: the one error box, with the context line when a stage set one.
void ShowOuterErrorBox(ProgressUi& ui, const LauncherState& state) {
  const std::u16string& caption = Text(ProfileText::kErrorCaption);
  if (state.ErrorContext.empty()) {
    ui.ShowErrorBox(Text(ProfileText::kErrorBoxGeneral), caption);
  } else {
    ui.ShowErrorBox(Text(ProfileText::kErrorBoxWithContext) + state.ErrorContext, caption);
  }
}

// After the box of a failure: the temporary folder that this run made and still holds is of use
// to nobody, and every retry would leave one more with all it unpacked. In place the folder is
// the medium's own and stays.
void RemoveTemporaryFolderAfterFailure(LauncherState& state) {
  if (state.InPlaceMode || !state.TargetHold.IsHeld()) return;
  // The inner program stays open from its check to its start, and Windows deletes no open file.
  state.InnerSetup = os::File();
  DeleteFolder(state.TargetDir, std::move(state.TargetHold));
}

}  // namespace

LaunchServices::LaunchServices()
    : random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

std::string LaunchServices::ProgramFolder() {
  return os::ProgramFolder();
}

std::string LaunchServices::ProgramFileName() {
  return os::ProgramFileName();
}

std::string LaunchServices::TempFolder() {
  return os::TempFolder();
}

int LaunchServices::DrawNumber() {
  return std::uniform_int_distribution<int>(0, 998)(random_);
}

std::int32_t LaunchServices::RunAndWait(const std::string& commandLine, int showMode,
                                        std::string* startFailure,
                                        const std::function<void()>& afterStart) {
  return os::RunAndWait(commandLine, showMode, startFailure, afterStart);
}

void LaunchServices::RequestRestart() {
  os::RequestRestart();
}

void LaunchServices::ReportFailure(const std::string& description) {
  os::WriteDebugText(description);
}

std::string HandOverCommandLine(const std::string& targetDir, const std::string& sourceDir) {
  return HandOverCommandLine(targetDir, sourceDir, nullptr, {});
}

namespace {

std::int32_t LaunchRun(ProgressUi& ui, LaunchServices& services, Run& run) {
  LauncherState& state = Launcher();
  state.Ui = &ui;
  state.SourceDir = WithTrailingBackslash(services.ProgramFolder());
  state.LauncherName = services.ProgramFileName();
  try {
    state.SplashShown = ui.ShowSplash(state.SourceDir);
  } catch (...) {
    // The splash is decoration: nothing about it is ever reported.
  }

  try {
    state.InPlaceMode = IsInPlaceMode(run.Arguments);
    run.FailureCode = kExitNoPackage;
    CheckPackage(state.SourceDir, run);
    run.FailureCode = kExitUnpackingFailed;
    if (state.CarriedPackage) {
      WithContext(ProfileText::kContextExtraction, [] { CheckCarriedPackageIsWhole(); });
    }

    if (state.InPlaceMode) {
      state.TargetDir = state.SourceDir;
    } else {
      const std::string temp = services.TempFolder();
      if (temp.empty()) {
        LogFailure(run, "the system names no folder for temporary files");
        ui.ShowErrorBox(Text(ProfileText::kTempFolderError), Text(ProfileText::kErrorCaption));
        return run.ExitCode(run.FailureCode);
      }
      const std::string folder = CreateTemporaryFolder(WithTrailingBackslash(temp), services);
      state.TargetDir = folder;
    }

    ui.ShowProgressWindow(state.SplashShown, Text(ProfileText::kProgressCaption));

    std::string title;
    try {
      os::File blockFile = OpenPackageFile(PackageFile::kBlockFile);
      // A sealed launcher shows no title of a block file it was not sealed to.
      if (const ProfileSeal* seal = LauncherSeal()) {
        WithContext(ProfileText::kContextExtraction,
                    [&] { CheckWholeFileSealed(blockFile, seal->BlockFile); });
      }
      title = ReadTitle(blockFile);
      blockFile.Close();
    } catch (const ReadFailure&) {
      // A block file too short for its title: leave without a word. The launcher's own folder
      // holds the package, so in place nothing is removed.
      if (!state.InPlaceMode) DeleteFolder(state.TargetDir, std::move(state.TargetHold));
      if (run.Log.Enabled()) {
        run.FailureDetail = "the block file " +
                            (state.CarriedPackage ? LauncherPath() + " (" + kBlockFileName + ")"
                                                  : state.SourceDir + kBlockFileName) +
                            " is too short for the package title";
      }
      LogFailure(run, "");
      return run.ExitCode(run.FailureCode);
    }
    ui.SetStatusText(title, state.Stamped ? state.Stamped->NamesCodePage : 0,
                     Text(ProfileText::kStatusSentence));
    if (run.Log.Enabled()) {
      // In the face's code page, as the paths are; a title that is no text there as it stands.
      run.Log.Line("unpacking the package \"" + PackageTextForFiles(title).value_or(title) +
                   "\" into " + state.TargetDir);
    }

    WithContext(ProfileText::kContextExtraction, [] { ExtractAll(); });
    ui.CloseWindows();
    run.FailureCode = kExitOtherFailure;
    std::int32_t code = 0;
    WithContext(ProfileText::kContextHandOver, [&] { code = HandOver(state, services, run); });
    return run.ExitCode(code);
  } catch (const std::exception& failure) {
    try {
      services.ReportFailure(failure.what());
      LogFailure(run, failure.what());
    } catch (...) {
      // Out of memory even for the description: the box below still tells the user.
    }
    ShowOuterErrorBox(ui, state);
    RemoveTemporaryFolderAfterFailure(state);
  } catch (...) {
    LogFailure(run, "an unknown failure");
    ShowOuterErrorBox(ui, state);
    RemoveTemporaryFolderAfterFailure(state);
  }
  return run.ExitCode(run.FailureCode);
}

}  // namespace

std::int32_t Launch(ProgressUi& ui, LaunchServices& services,
                    const std::vector<std::string>& arguments) {
  Run run;
  run.Profile = Launcher().Stamped ? &*Launcher().Stamped : nullptr;
  run.Quiet = IsQuietRun(arguments);
  run.Arguments = arguments;
  if (run.Profile == nullptr) return LaunchRun(ui, services, run);

  // The quiet switch is the launcher's own: the rest of the sequence sees the arguments without
  // it, so "/quiet /S" unpacks in place as "/S" does. HandOverCommandLine leaves it out itself.
  std::vector<std::string> rest;
  for (const std::string& argument : arguments) {
    if (!IsQuietSwitch(argument, run.Profile->QuietSwitch)) rest.push_back(argument);
  }
  run.Arguments = rest;
  if (!run.Quiet) return LaunchRun(ui, services, run);

  // Nobody watches a quiet run: no window and no box, whatever the caller gave.
  SilentProgressUi silent;
  run.Log = RunLog(run.Profile->LogFile);
  run.Log.Line("quiet run from " + services.ProgramFolder());
  const std::int32_t code = LaunchRun(silent, services, run);
  run.Log.Line("ending with exit code " + CodeText(code));
  return code;
}

}  // namespace cv
