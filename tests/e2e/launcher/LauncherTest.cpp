// The real setup.exe under Wine, one scenario a test: what the inner program received, what the
// launcher left on disk, and the one error box with its texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Lays out a medium with MakeMedium, runs its launcher in a new Session and judges the outcome by
// what is left: the log of inner program runs, the temporary folders and the files on the medium.
// Run serves where the launcher should end by itself; Start serves where a box or window must be
// handled while it lives, and then the box has to be dismissed before Wait. Changes to a plan come
// before MakeMedium, changes to the finished medium before the launcher starts.
const std::string kCaption = "错误";
const std::string kGeneralBox = "Corvane 发生意外错误";
// Compared whole with the box's text, so the line break and the two blanks after it count.
const std::string kExtractionBox = "Corvane 发现以下错误:\r\n  解压缩文件时发生错误";
const std::string kHandOverBox = "Corvane 发现以下错误:\r\n  执行Setup.exe时出现错误.";

// A short text, a large file and an empty one, so that the ordinary, the long and the zero-length
// entry go through each scenario that uses this plan.
MediumPlan ThreeFiles() {
  MediumPlan plan;
  std::string big(300000, '\0');
  // Gives the large file varied bytes that are the same in each run: i = 1 gives 7919 >> 5 = 247,
  // and i = 2 gives 494, of which the cast keeps the low byte, 238.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  plan.files = {{"readme.txt", "read me\r\n", {}, false},
                {"data.bin", big, {}, false},
                {"empty.dat", "", {}, false}};
  return plan;
}

TEST(Launcher, ANormalRunHandsOverWithTheSourceFolderAndCleansUp) {
  SessionOptions options;
  options.wineBootStub = true;  // to see that no restart is requested
  Session session(options);
  const Medium medium = MakeMedium(session, "cd root", ThreeFiles());
  RunOptions run;
  run.workingFolder = session.Folder() + "/started here";
  fs::create_directories(run.workingFolder);
  const RunResult result = session.Run(medium.launcher, run);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);

  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  const InnerSetupRun& inner = runs[0];
  const std::string source = session.ToWindows(medium.folder) + "\\";
  // The program's path quoted, then the source folder exactly as the launcher forms it.
  EXPECT_EQ(inner.commandLine, "\"" + inner.folder + "setup.exe\" \"" + source + "\"");
  EXPECT_EQ(inner.workingFolder, session.ToWindows(run.workingFolder));
  EXPECT_EQ(inner.folder.rfind(session.ToWindows(session.TempFolder()) + "\\~cv", 0), 0u)
      << inner.folder;
  EXPECT_EQ(inner.self, inner.folder + "Setup.exe");
  ExpectAllFilesArrived(inner, medium);
  EXPECT_TRUE(TemporaryFolders(session).empty());
  // The medium is as it was.
  EXPECT_EQ(Names(medium.folder),
            (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z", "setup.exe"}));
  // Without the marker no restart: a request's line would reach the stub's log a moment after
  // the launcher ended, so it is given the time one takes.
  EXPECT_TRUE(session.WaitForWineBootLog(1, Milliseconds(3000)).empty());
}

// The windows are closed before the hand-over, and the inner program is started with the show
// command SW_SHOW (5), whatever the launcher itself was started with (1 here): it sees no window
// of the launcher, shown or hidden.
TEST(Launcher, TheInnerProgramStartsWithNoLauncherWindowAndShowMode5) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", ThreeFiles());
  WinProcess launcher = session.Start(medium.launcher);
  const std::uint32_t pid = launcher.WindowsPid();
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  // Without this check the loop below could pass on the windows of some other process, or on an
  // empty list.
  EXPECT_EQ(runs[0].parent, pid) << "the windows looked at must be the launcher's";
  EXPECT_TRUE(runs[0].showFlag);
  EXPECT_EQ(runs[0].show, 5u);
  for (const std::string& window : runs[0].parentWindows) {
    // Each entry starts with the window's class and a "|", so the prefix matches the launcher's
    // class whatever follows it.
    EXPECT_NE(window.rfind("CvLauncherForm|", 0), 0u) << window;
  }
}

TEST(Launcher, InPlaceUnpacksBesideTheLauncherAndStartsNothing) {
  for (const char* flag : {"/S", "/s"}) {
    // A new session and medium for each spelling of the flag, so files unpacked in the first pass
    // cannot satisfy the second.
    Session session;
    const Medium medium = MakeMedium(session, "medium", ThreeFiles());
    RunOptions run;
    run.args = flag;
    EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u) << flag;
    EXPECT_TRUE(session.InnerSetupRuns().empty()) << flag;
    // The first file of the medium is the inner program, and in place it arrives under another
    // name than in the temporary folder: setup.exe is already the launcher here. The loop over the
    // others therefore starts at 1.
    EXPECT_EQ(ReadText(medium.folder + "/CVSetup.exe"), medium.files[0].data) << flag;
    for (std::size_t i = 1; i < medium.files.size(); ++i) {
      EXPECT_EQ(ReadText(medium.folder + "/" + medium.files[i].name), medium.files[i].data)
          << flag << " " << medium.files[i].name;
    }
    EXPECT_TRUE(TemporaryFolders(session).empty()) << flag;
  }
}

TEST(Launcher, DRemovesAQuotedFolderWithBlanks) {
  // A drive's folder named in the object namespace ("\??\C:\...") is a folder like any other.
  for (const std::string command : {"D ", "d ", "D \\??\\"}) {
    Session session;
    const Medium medium = MakeMedium(session, "medium", {});
    const std::string doomed = session.Folder() + "/old setup files";
    fs::create_directories(doomed);
    WriteText(doomed + "/a.txt", "a");
    WriteText(doomed + "/b c.dat", "b");
    RunOptions run;
    run.args = command.substr(0, 2) + "\"" + command.substr(2) + session.ToWindows(doomed) + "\"";
    EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u) << command;
    EXPECT_FALSE(fs::exists(doomed)) << command;
    EXPECT_TRUE(session.InnerSetupRuns().empty()) << command;
    EXPECT_TRUE(TemporaryFolders(session).empty()) << command;
  }
}

TEST(Launcher, DNeverReachesOutsideItsFolder) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", {});
  const std::string bait = session.DriveC() + "/bait.txt";
  WriteText(bait, "must stay");
  const std::string victim = session.Folder() + "/victim";
  fs::create_directories(victim);
  WriteText(victim + "/precious.txt", "must stay");
  // An empty folder outside: Wine's RemoveDirectoryA on a link to it removes the folder itself.
  const std::string emptyVictim = session.Folder() + "/empty victim";
  fs::create_directories(emptyVictim);
  fs::create_directory_symlink(victim, session.Folder() + "/link");
  fs::create_directory_symlink(emptyVictim, session.Folder() + "/empty link");
  const std::string link = session.ToWindows(session.Folder() + "/link");
  const std::string emptyLink = session.ToWindows(session.Folder() + "/empty link");
  for (const std::string& folder : {std::string("C:\\"), std::string("C:"), std::string("C:\\.."),
                                    std::string("\\??\\C:\\"), link, link + "\\", emptyLink}) {
    RunOptions run;
    run.args = "D \"" + folder + "\"";
    EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u) << folder;
    EXPECT_EQ(ReadText(bait), "must stay") << folder;
    EXPECT_EQ(ReadText(victim + "/precious.txt"), "must stay") << folder;
    EXPECT_TRUE(fs::is_directory(emptyVictim)) << folder;
  }
  // Links inside the folder are never followed. Under Wine a Unix link is no reparse point, and
  // Wine opens it as its target: DeleteFileA there deletes the file it leads to, RemoveDirectoryA
  // an empty folder it leads to. Those stay, and so do the links and the folder with them.
  const std::string full = session.Folder() + "/full";
  fs::create_directories(full);
  WriteText(full + "/own.txt", "x");
  fs::create_directory_symlink(victim, full + "/folder link");
  fs::create_directory_symlink(emptyVictim, full + "/empty folder link");
  fs::create_symlink(bait, full + "/file link.txt");
  RunOptions run;
  run.args = "D \"" + session.ToWindows(full) + "\"";
  EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u);
  EXPECT_FALSE(fs::exists(full + "/own.txt"));
  EXPECT_EQ(Names(victim), std::vector<std::string>{"precious.txt"});
  EXPECT_EQ(ReadText(victim + "/precious.txt"), "must stay");
  EXPECT_EQ(ReadText(bait), "must stay");
  EXPECT_TRUE(fs::is_directory(emptyVictim));
  EXPECT_EQ(Names(medium.folder),
            (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z", "setup.exe"}));
}

// Every file of a folder with its bytes' checksum.
std::map<std::string, std::uint32_t> Fingerprints(const std::string& folder) {
  // Two of these maps are equal only if both the names and the checksums agree, so one comparison
  // notices a file that was added, removed or changed.
  std::map<std::string, std::uint32_t> prints;
  for (const std::string& name : Names(folder))
    prints[name] = Adler32Of(ReadText(folder + "/" + name));
  return prints;
}

TEST(Launcher, AnotherProcessCannotSwapTheFolderWhileTheInnerProgramRuns) {
  Session session;
  MediumPlan plan = ThreeFiles();
  plan.innerSettings = "window=inner running\nsleep=6000\n";
  const Medium medium = MakeMedium(session, "medium", plan);
  const auto mediumBefore = Fingerprints(medium.folder);
  WinProcess launcher = session.Start(medium.launcher);
  WindowQuery running;
  running.title = "inner running";
  session.probe().Wait(running, Milliseconds(20000));
  const std::vector<std::string> folders = TemporaryFolders(session);
  ASSERT_EQ(folders.size(), 1u);
  const std::string folder = session.ToWindows(session.TempFolder() + "/" + folders[0]);

  // The probe is a Windows process of the same user, trying each swap through the Win32 API.
  const std::vector<Record> attempts =
      session.probe().Command({"swap", "--folder-hex", HexOf(folder)}, Milliseconds(10000));
  // The folder is the launcher's to hold. The running program is the system's: it refuses a
  // write or a deletion of a running program's file, and allows a rename, as Windows does, which
  // changes nothing of what runs.
  const std::map<std::string, long long> expected = {{"rename folder", 0},
                                                     {"remove folder", 0},
                                                     {"open Setup.exe for writing", 0},
                                                     {"rename Setup.exe", 1},
                                                     {"delete Setup.exe", 0}};
  std::map<std::string, long long> done;
  for (const Record& attempt : attempts) done[attempt.Text("what")] = attempt.Number("done");
  EXPECT_EQ(done, expected);

  ExpectACompleteHandOver(session, launcher.Wait(), medium);
  for (const std::string& name : Names(session.TempFolder())) {
    EXPECT_EQ(name.find("swapped"), std::string::npos) << name;
  }
  EXPECT_EQ(Fingerprints(medium.folder), mediumBefore);
}

// Starts the launcher, reads its one error box, runs whileShown, presses OK and expects the
// launcher to end.
MessageBoxInfo ExpectErrorBox(Session& session, const Medium& medium, const std::string& text,
                              const RunOptions& run = {},
                              const std::function<void()>& whileShown = {}) {
  WinProcess launcher = session.Start(medium.launcher, run);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.text, text);
  EXPECT_TRUE(box.hasIcon);
  EXPECT_TRUE(box.hasOk);
  if (whileShown) whileShown();
  session.probe().PressOk(box.hwnd);
  const RunResult result = launcher.Wait();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  return box;
}

// A medium broken one way a row: what the launcher shows (one box, or nothing), and what stays
// afterwards, in the temporary folder and on the medium.
struct MediumFault {
  const char* what;
  std::function<void(MediumPlan&)> breakPlan;      // the package as written
  std::function<void(const Medium&)> breakMedium;  // the medium once written
  bool inPlace = false;
  std::optional<std::string> box;  // none: the run ends without a word
  // Normal run: the names the one temporary folder holds while the box shows, each with its
  // entry's bytes; none: there is no temporary folder then. None is left once the run has ended:
  // a retry would otherwise leave one more each time.
  std::optional<std::vector<std::string>> temporaryFolderAtBox;
  // In place: the medium's files that come to differ from what it held before the run, with
  // their bytes (of an entry, by its name). Everything else of the medium stays as it was.
  std::map<std::string, std::string> mediumGains;
};

MediumFile BadEntry(bool corruptStream) {
  MediumFile bad{"bad.txt", std::string(5000, 'b'), {}, corruptStream};
  if (!corruptStream) bad.adler = 0x12345678;
  return bad;
}

void InsertBadEntry(MediumPlan& plan, bool corruptStream) {
  // After readme.txt's entry, before data.bin's.
  plan.files.insert(plan.files.begin() + 1, BadEntry(corruptStream));
}

auto Remove(const char* name) {
  return [name](const Medium& medium) { fs::remove(medium.folder + "/" + name); };
}

const MediumFault kMediumFaults[] = {
    // C.UTF-8 sessions: ANSI code page 1252, and the Chinese of the boxes still reads right.
    {"NoCatalogue", {}, Remove("_SETUP.LST"), false, kGeneralBox, std::nullopt, {}},
    {"NoPayload", {}, Remove("_SETUP.z"), false, kGeneralBox, std::nullopt, {}},
    {"NoBlockFile", {}, Remove("_SETUP.LIB"), false, kGeneralBox, std::nullopt, {}},
    {"ShortBlockFile",
     [](MediumPlan& plan) { plan.blockFileSize = 555; },
     {},
     false,
     std::nullopt,
     std::nullopt,
     {}},
    {"WrongAdler",
     [](MediumPlan& plan) { InsertBadEntry(plan, false); },
     {},
     false,
     kExtractionBox,
     std::vector<std::string>{"Setup.exe", "readme.txt"},
     {}},
    {"CorruptStream",
     [](MediumPlan& plan) { InsertBadEntry(plan, true); },
     {},
     false,
     kExtractionBox,
     std::vector<std::string>{"Setup.exe", "readme.txt"},
     {}},
    // In place, an older file of the bad entry's name keeps its bytes; the entries before it are
    // unpacked beside the launcher, the inner program as CVSetup.exe.
    {"InPlaceCorruptStreamOverAnOlderFile",
     [](MediumPlan& plan) { InsertBadEntry(plan, true); },
     [](const Medium& medium) { WriteText(medium.folder + "/bad.txt", "an older bad.txt"); },
     true,
     kExtractionBox,
     std::nullopt,
     {{"CVSetup.exe", "Setup.exe"}, {"readme.txt", "readme.txt"}}},
    // The block file is closed while the entries are written: an entry of its name would replace
    // it, and the run after it would end in silence. Refused before anything is written.
    {"InPlaceAnEntryOfAPackageFilesName",
     [](MediumPlan& plan) {
       plan.files.push_back({"_setup.lib", "abcd", {}, false});
     },
     {},
     true,
     kExtractionBox,
     std::nullopt,
     {}},
};

class LauncherMediumFaults : public testing::TestWithParam<MediumFault> {};

TEST_P(LauncherMediumFaults, GiveTheirBoxOrNoneAndKeepOnlyWhatCameBefore) {
  const MediumFault& fault = GetParam();
  Session session;
  MediumPlan plan = ThreeFiles();
  if (fault.breakPlan) fault.breakPlan(plan);
  const Medium medium = MakeMedium(session, "medium", plan);
  if (fault.breakMedium) fault.breakMedium(medium);
  const auto before = Fingerprints(medium.folder);
  RunOptions run;
  if (fault.inPlace) run.args = "/S";

  const auto entryBytes = [&medium](const std::string& name) {
    for (const MediumFile& file : medium.files) {
      if (file.name == name) return file.data;
    }
    ADD_FAILURE() << "no entry " << name;
    return std::string();
  };
  const auto expectTemporaryFolderAtBox = [&] {
    const std::vector<std::string> folders = TemporaryFolders(session);
    if (!fault.temporaryFolderAtBox) {
      EXPECT_TRUE(folders.empty());
      return;
    }
    ASSERT_EQ(folders.size(), 1u);
    const std::string target = session.TempFolder() + "/" + folders[0];
    EXPECT_EQ(Names(target), *fault.temporaryFolderAtBox);
    for (const std::string& name : *fault.temporaryFolderAtBox) {
      EXPECT_EQ(ReadText(target + "/" + name), entryBytes(name)) << name;
    }
  };
  if (fault.box) {
    ExpectErrorBox(session, medium, *fault.box, run, expectTemporaryFolderAtBox);
  } else {
    const RunResult result = session.Run(medium.launcher, run);
    EXPECT_FALSE(result.timedOut) << "no box may wait for a click";
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(session.InnerSetupRuns().empty());
  }

  EXPECT_TRUE(TemporaryFolders(session).empty());
  auto expected = before;
  for (const auto& [name, entry] : fault.mediumGains) expected[name] = Adler32Of(entryBytes(entry));
  EXPECT_EQ(Fingerprints(medium.folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LauncherMediumFaults, testing::ValuesIn(kMediumFaults),
                         [](const testing::TestParamInfo<MediumFault>& info) {
                           return std::string(info.param.what);
                         });

TEST(Launcher, AnInnerProgramThatCannotStartGivesTheHandOverBoxAndTellsTheDebuggerWhy) {
  Session session;
  MediumPlan plan = ThreeFiles();
  plan.innerProgram = std::string("MZ, but not a program");
  const Medium medium = MakeMedium(session, "medium", plan);
  RunOptions run;
  // Wine 8 writes what OutputDebugStringW is given on its "seh" channel, and the narrow form on
  // "debugstr"; backslashes come doubled.
  run.env["WINEDEBUG"] = "+debugstr,warn+seh";
  WinProcess launcher = session.Start(medium.launcher, run);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.text, kHandOverBox);
  // Written before the box appeared: the program's path and the system's reason, which the box
  // never shows.
  const std::string debug = launcher.StandardError();
  EXPECT_NE(debug.find("OutputDebugStringA \"cannot start C:\\\\users\\\\"), std::string::npos)
      << debug;
  EXPECT_NE(debug.find(".dir\\\\setup.exe: "), std::string::npos) << debug;
  // Nothing will use what was unpacked: it is gone before the box, so a retry leaves no copy.
  EXPECT_TRUE(TemporaryFolders(session).empty());
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
}

TEST(Launcher, TheRestartMarkerIsRemovedWithTheFolderAndARestartRequested) {
  SessionOptions options;
  options.wineBootStub = true;
  Session session(options);
  MediumPlan plan = ThreeFiles();
  // Makes the inner program leave the restart marker in its folder. The log entry checked below
  // proves that it was there, and the empty list of temporary folders that it went with the
  // folder.
  plan.innerSettings = "restart=1\n";
  const Medium medium = MakeMedium(session, "medium", plan);
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  ASSERT_EQ(session.InnerSetupRuns().size(), 1u);
  EXPECT_TRUE(session.InnerSetupRuns()[0].leftRestartMarker);
  EXPECT_TRUE(TemporaryFolders(session).empty());
  // The request reaches the stub a moment after the launcher has ended, so the log is waited for
  // and not read at once.
  const std::vector<std::string> boots = session.WaitForWineBootLog(1);
  ASSERT_FALSE(boots.empty()) << "no restart was requested";
  EXPECT_NE(boots.back().find("--end-session"), std::string::npos) << boots.back();
}

// The inner program is held only until it starts: a program that opens its own file without
// sharing, as some do, is not refused it (error 32) by the launcher.
TEST(Launcher, TheInnerProgramMayOpenItsOwnFileWithoutSharing) {
  Session session;
  MediumPlan plan = ThreeFiles();
  plan.innerSettings = "lockself=1\n";
  const Medium medium = MakeMedium(session, "medium", plan);
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].exitCode, 0u) << "the error of its own exclusive open";
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

TEST(Launcher, ASubfolderLeftByTheInnerProgramKeepsTheFolder) {
  Session session;
  MediumPlan plan = ThreeFiles();
  // The subfolder is what the clean-up leaves standing, and exit code 3 differs from the
  // launcher's own 0, so passing it on would be noticed.
  plan.innerSettings = "subfolder=left behind\nexitcode=3\n";
  const Medium medium = MakeMedium(session, "medium", plan);
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u) << "the inner exit code is ignored";
  const std::vector<std::string> folders = TemporaryFolders(session);
  ASSERT_EQ(folders.size(), 1u);
  // The unpacked files are gone and the subfolder alone remains; a folder that is not empty cannot
  // be removed, so its parent stays too.
  EXPECT_EQ(Names(session.TempFolder() + "/" + folders[0]),
            std::vector<std::string>{"left behind"});
}

TEST(Launcher, AReadOnlyMediumInstalls) {
  Session session;
  const Medium medium = MakeMedium(session, "cdrom", ThreeFiles());
  for (const auto& entry : fs::directory_iterator(medium.folder)) {
    fs::permissions(entry.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  fs::permissions(medium.folder,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Has to be taken before the run, to compare with the medium afterwards.
  const auto before = Fingerprints(medium.folder);
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  ASSERT_EQ(session.InnerSetupRuns().size(), 1u);
  ExpectAllFilesArrived(session.InnerSetupRuns()[0], medium);
  // Wine run by root writes where the mode bits say no: only the medium's own bytes show that
  // the launcher wrote nothing there.
  EXPECT_EQ(Fingerprints(medium.folder), before);
  // Gives the folder its write bit back, as POSIX asks for it on the folder when entries are
  // deleted, whatever the files' own bits say.
  fs::permissions(medium.folder, fs::perms::owner_write, fs::perm_options::add);
}

TEST(Launcher, ATemporaryFilesFolderWithABlankStillStartsTheInnerProgram) {
  SessionOptions options;
  options.tempFolder = "C:\\temp with blanks";
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", ThreeFiles());
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].folder.rfind("C:\\temp with blanks\\~cv", 0), 0u) << runs[0].folder;
  // The program and the source folder. An unquoted program path would be split at the blanks of
  // "temp with blanks" and give more arguments.
  EXPECT_EQ(runs[0].argv.size(), 2u);
  ExpectAllFilesArrived(runs[0], medium);
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

// C:\临时 under code page 1252: GetTempPathA answers "C:\??\", which names no folder, and the run
// ended in the general box. The folder's short name (Wine makes them as Windows does where the
// volume keeps them) reaches it. The inner program reads its own folder with the ANSI functions,
// which give it the long name with "?" again: only its command line shows where it was started.
TEST(Launcher, ATemporaryFilesFolderOutsideTheCodePageIsReachedByItsShortName) {
  SessionOptions options;
  options.tempFolder = "C:\\临时";
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", ThreeFiles());
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u) << "no hand-over";
  ASSERT_EQ(runs[0].argv.size(), 2u);
  const std::string program = runs[0].argv[0];
  EXPECT_EQ(program.rfind("C:\\", 0), 0u) << program;
  EXPECT_EQ(program.find('?'), std::string::npos) << program;
  EXPECT_NE(program.find("\\~cv"), std::string::npos) << program;
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

TEST(Launcher, ChineseNamesArriveUnderCodePage936) {
  SessionOptions options;
  // The names below are bytes of code page 936, two for each Chinese character; under 1252 the
  // same bytes would read as single Western characters.
  options.locale = "zh_CN.UTF-8";
  Session session(options);
  MediumPlan plan = ThreeFiles();
  plan.title = "\xB0\xB2\xD7\xB0\xB2\xE2\xCA\xD4";                        // "安装测试"
  plan.files.push_back({"\xCB\xB5\xC3\xF7.txt", "shuoming", {}, false});  // "说明.txt"
  const Medium medium = MakeMedium(session, "medium", plan);
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  ExpectAllFilesArrived(runs[0], medium);
}

}  // namespace
}  // namespace e2e
