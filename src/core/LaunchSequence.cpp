#include "core/LaunchSequence.h"

#include <chrono>
#include <utility>

#include "core/CommandLine.h"
#include "core/DeleteFolder.h"
#include "core/Extraction.h"
#include "core/LauncherState.h"
#include "core/LauncherTexts.h"
#include "core/PackageFormat.h"
#include "core/Paths.h"
#include "core/Texts.h"
#include "os/AnsiFace.h"

namespace cv {

namespace {

void CheckPackage(const std::string& sourceDir) {
  struct PackageFile {
    const char* Name;
    const char* Missing;
  };
  static constexpr PackageFile kFiles[] = {{kCatalogueName, texts::kMissingLst},
                                           {kPayloadName, texts::kMissingZ},
                                           {kBlockFileName, texts::kMissingLib}};
  for (const PackageFile& file : kFiles) {
    if (!os::IsFile(sourceDir + file.Name)) throw Failure(file.Missing);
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
// inner program itself can cause.
void HandOver(LauncherState& state, LaunchServices& services) {
  state.TargetDir = WithTrailingBackslash(state.TargetDir);
  if (state.InPlaceMode) return;
  // The exit code is ignored, but a program that never started is a failure like any other of
  // the hand-over: the user would otherwise watch the windows close and nothing happen.
  std::string startFailure;
  // The hold keeps the checked file from changing until it starts. Once its process exists the
  // hold protects nothing, and it would refuse the inner program its own file opened without
  // sharing: it ends as soon as the start has been tried.
  services.RunAndWait(HandOverCommandLine(state.TargetDir, state.SourceDir), os::kShowNormal,
                      &startFailure, [&state] { state.InnerSetup = os::File(); });
  state.InnerSetup = os::File();
  if (!startFailure.empty()) {
    // Nothing will ever use what was unpacked, and a retry unpacks it again: it goes before the
    // box, which could not say where it lies.
    DeleteFolder(state.TargetDir, std::move(state.TargetHold));
    throw Failure(startFailure);
  }
  const std::string marker = state.TargetDir + kRestartMarker;
  if (os::IsFile(marker)) {
    os::RemoveFile(marker);
    DeleteFolder(state.TargetDir, std::move(state.TargetHold));
    services.RequestRestart();
  } else {
    DeleteFolder(state.TargetDir, std::move(state.TargetHold));
  }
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
  return "\"" + WithTrailingBackslash(targetDir) + "setup.exe\" \"" + sourceDir + "\"";
}

void Launch(ProgressUi& ui, LaunchServices& services, const std::vector<std::string>& arguments) {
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
    state.InPlaceMode = IsInPlaceMode(arguments);
    CheckPackage(state.SourceDir);

    if (state.InPlaceMode) {
      state.TargetDir = state.SourceDir;
    } else {
      const std::string temp = services.TempFolder();
      if (temp.empty()) {
        ui.ShowErrorBox(Text(ProfileText::kTempFolderError), Text(ProfileText::kErrorCaption));
        return;
      }
      const std::string folder = CreateTemporaryFolder(WithTrailingBackslash(temp), services);
      state.TargetDir = folder;
    }

    ui.ShowProgressWindow(state.SplashShown, Text(ProfileText::kProgressCaption));

    std::string title;
    try {
      title = ReadTitle(state.SourceDir + kBlockFileOpenName);
    } catch (const ReadFailure&) {
      // A block file too short for its title: leave without a word. The launcher's own folder
      // holds the package, so in place nothing is removed.
      if (!state.InPlaceMode) DeleteFolder(state.TargetDir, std::move(state.TargetHold));
      return;
    }
    ui.SetStatusText(title, state.Stamped ? state.Stamped->NamesCodePage : 0,
                     Text(ProfileText::kStatusSentence));

    WithContext(ProfileText::kContextExtraction, [] { ExtractAll(); });
    ui.CloseWindows();
    WithContext(ProfileText::kContextHandOver, [&] { HandOver(state, services); });
  } catch (const std::exception& failure) {
    try {
      services.ReportFailure(failure.what());
    } catch (...) {
      // Out of memory even for the description: the box below still tells the user.
    }
    ShowOuterErrorBox(ui, state);
    RemoveTemporaryFolderAfterFailure(state);
  } catch (...) {
    ShowOuterErrorBox(ui, state);
    RemoveTemporaryFolderAfterFailure(state);
  }
}

}  // namespace cv
