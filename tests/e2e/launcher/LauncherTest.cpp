// The real setup.exe under Wine, one scenario a test: what the inner program received, what the
// launcher left on disk, and the one error box with its texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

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
  Session session;
  // The blank in the folder's name makes the quotes around the source folder matter.
  const Medium medium = MakeMedium(session, "cd root", ThreeFiles());
  RunOptions run;
  // A folder other than the medium's, so that the check below can tell the launcher's working
  // folder, which the inner program should inherit, from the source folder.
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
  // rfind with position 0 tests for a prefix: it can match at the start and nowhere else. The rest
  // of the folder's name after ~cv is left open.
  EXPECT_EQ(inner.folder.rfind(session.ToWindows(session.TempFolder()) + "\\~cv", 0), 0u)
      << inner.folder;
  // The file is named Setup.exe while the command line says setup.exe; Windows ignores case in
  // file names, so both mean the same file, but these comparisons do not.
  EXPECT_EQ(inner.self, inner.folder + "Setup.exe");
  ExpectAllFilesArrived(inner, medium);
  EXPECT_TRUE(TemporaryFolders(session).empty());
  // The medium is as it was.
  EXPECT_EQ(Names(medium.folder),
            (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z", "setup.exe"}));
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
  for (const char* command : {"D", "d"}) {
    Session session;
    const Medium medium = MakeMedium(session, "medium", {});
    const std::string doomed = session.Folder() + "/old setup files";
    fs::create_directories(doomed);
    WriteText(doomed + "/a.txt", "a");
    WriteText(doomed + "/b c.dat", "b");
    RunOptions run;
    // The quotes keep a path with blanks together as one folder; without them it would break at
    // "old".
    run.args = std::string(command) + " \"" + session.ToWindows(doomed) + "\"";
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
  fs::create_directory_symlink(victim, session.Folder() + "/link");
  const std::string link = session.ToWindows(session.Folder() + "/link");
  // The drive's root, the drive without a backslash, the root's parent, and a link to the victim
  // folder without and with a trailing backslash. The exit code is 0 for each of them, so the
  // surviving files are what shows that nothing was deleted.
  for (const std::string& folder :
       {std::string("C:\\"), std::string("C:"), std::string("C:\\.."), link, link + "\\"}) {
    RunOptions run;
    run.args = "D \"" + folder + "\"";
    EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u) << folder;
    EXPECT_EQ(ReadText(bait), "must stay") << folder;
    EXPECT_EQ(ReadText(victim + "/precious.txt"), "must stay") << folder;
  }
  // A folder link inside the folder is never followed. Under Wine a POSIX link is no Windows
  // link: the link stays here, and the folder with it, and a link to a file would even lose its
  // target to Wine's DeleteFileA, where Windows deletes the link itself.
  const std::string full = session.Folder() + "/full";
  fs::create_directories(full);
  WriteText(full + "/own.txt", "x");
  fs::create_directory_symlink(victim, full + "/folder link");
  RunOptions run;
  run.args = "D \"" + session.ToWindows(full) + "\"";
  EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u);
  // Shows that the command did work on this folder; otherwise the checks on the victim would pass
  // even if it had done nothing.
  EXPECT_FALSE(fs::exists(full + "/own.txt"));
  EXPECT_EQ(Names(victim), std::vector<std::string>{"precious.txt"});
  EXPECT_EQ(ReadText(victim + "/precious.txt"), "must stay");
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

TEST(Launcher, AnotherProcessCannotSwapTheFolderOrTheInnerProgramWhileItRuns) {
  Session session;
  MediumPlan plan = ThreeFiles();
  // The window's title tells the test that the inner program is up, and the sleep keeps it running
  // for 6000 ms, the time in which the swaps have to be tried.
  plan.innerSettings = "window=inner running\nsleep=6000\n";
  const Medium medium = MakeMedium(session, "medium", plan);
  const auto mediumBefore = Fingerprints(medium.folder);
  WinProcess launcher = session.Start(medium.launcher);
  WindowQuery running;
  running.title = "inner running";
  session.probe().Wait(running, Milliseconds(20000));
  const std::vector<std::string> folders = TemporaryFolders(session);
  // The probe needs the folder's real name, which is known only once the launcher has made it.
  ASSERT_EQ(folders.size(), 1u);
  const std::string folder = session.ToWindows(session.TempFolder() + "/" + folders[0]);

  // The probe is a Windows process of the same user, trying each swap through the Win32 API.
  const std::vector<Record> attempts =
      session.probe().Command({"swap", "--folder-hex", HexOf(folder)}, Milliseconds(10000));
  // Checked as well as each result, because a loop over an empty answer would pass without one
  // swap having been tried.
  EXPECT_EQ(attempts.size(), 5u);
  for (const Record& attempt : attempts) {
    EXPECT_EQ(attempt.Number("done"), 0) << attempt.Text("what");
  }

  // The refused swaps must not have harmed the run either: it still has to end with a complete
  // hand-over.
  ExpectACompleteHandOver(session, launcher.Wait(), medium);
  for (const std::string& name : Names(session.TempFolder())) {
    EXPECT_EQ(name.find("swapped"), std::string::npos) << name;
  }
  EXPECT_EQ(Fingerprints(medium.folder), mediumBefore);
}

// Starts the launcher, reads its one error box, presses OK and expects the launcher to end.
MessageBoxInfo ExpectErrorBox(Session& session, const Medium& medium, const std::string& text) {
  WinProcess launcher = session.Start(medium.launcher);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.text, text);
  EXPECT_TRUE(box.hasIcon);
  EXPECT_TRUE(box.hasOk);
  // The launcher waits behind its box, so Wait before this click would last until its timeout.
  session.probe().PressOk(box.hwnd);
  const RunResult result = launcher.Wait();
  EXPECT_FALSE(result.timedOut);
  // The launcher ends with 0 after an error too; the box and the empty log of inner runs are what
  // tell a failure from a success.
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  return box;
}

TEST(Launcher, AMissingPackageFileGivesTheGeneralBox) {
  for (const char* missing : {"_SETUP.LST", "_SETUP.z", "_SETUP.LIB"}) {
    SCOPED_TRACE(missing);
    Session session;  // C.UTF-8: ANSI code page 1252, and the Chinese still reads right
    const Medium medium = MakeMedium(session, "medium", ThreeFiles());
    // Removed from a finished medium, so the other package files are intact and the one removed is
    // the sole cause of the box.
    fs::remove(medium.folder + "/" + missing);
    ExpectErrorBox(session, medium, kGeneralBox);
    EXPECT_TRUE(TemporaryFolders(session).empty());
  }
}

TEST(Launcher, ABadEntryGivesTheExtractionBoxAndKeepsWhatCameBeforeButNothingOfIt) {
  // Two ways for an entry to be bad: a sound stream whose recorded checksum does not match its
  // bytes, and a stream that is itself damaged. Both must end alike.
  for (bool corrupt : {false, true}) {
    SCOPED_TRACE(corrupt ? "corrupt stream" : "wrong Adler-32");
    Session session;
    MediumPlan plan = ThreeFiles();
    MediumFile bad{"bad.txt", std::string(5000, 'b'), {}, corrupt};
    if (!corrupt) bad.adler = 0x12345678;
    // Position 1 puts the bad entry between readme.txt and data.bin: the first must be unpacked,
    // the second never reached.
    plan.files.insert(plan.files.begin() + 1, bad);
    const Medium medium = MakeMedium(session, "medium", plan);
    ExpectErrorBox(session, medium, kExtractionBox);
    const std::vector<std::string> folders = TemporaryFolders(session);
    // The folder stays after this failure, unlike after a missing package file, where no temporary
    // folder is left.
    ASSERT_EQ(folders.size(), 1u);
    const std::string target = session.TempFolder() + "/" + folders[0];
    EXPECT_EQ(ReadText(target + "/readme.txt"), "read me\r\n");
    EXPECT_FALSE(fs::exists(target + "/bad.txt"));
    EXPECT_FALSE(fs::exists(target + "/data.bin"));
  }
}

TEST(Launcher, InPlaceABadEntryLeavesNothingOfItBesideTheLauncher) {
  Session session;
  MediumPlan plan = ThreeFiles();
  MediumFile bad{"bad.txt", std::string(5000, 'b'), {}, true};
  plan.files.insert(plan.files.begin() + 1, bad);
  const Medium medium = MakeMedium(session, "medium", plan);
  // Taken before the launcher starts. The expected state is this one plus the two entries ahead of
  // the bad one, so data.bin and empty.dat, which follow it, must be absent as well.
  const auto before = Fingerprints(medium.folder);
  RunOptions run;
  run.args = "/S";
  WinProcess launcher = session.Start(medium.launcher, run);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.text, kExtractionBox);
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  // The package and the launcher as they were, the entries before the bad one beside them.
  auto expected = before;
  expected["CVSetup.exe"] = Adler32Of(medium.files[0].data);
  expected["readme.txt"] = Adler32Of("read me\r\n");
  EXPECT_EQ(Fingerprints(medium.folder), expected);
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

TEST(Launcher, AnInnerProgramThatCannotStartGivesTheHandOverBoxAndTellsTheDebuggerWhy) {
  Session session;
  MediumPlan plan = ThreeFiles();
  // It unpacks without error, since its checksum fits, and fails only when the launcher tries to
  // start it. That places the error at the hand-over and not at the extraction.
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
  const std::vector<std::string> folders = TemporaryFolders(session);
  ASSERT_EQ(folders.size(), 1u);
  // The log doubles each backslash and C++ escapes each one again, so four in this literal stand
  // for two in the log and one in the path.
  EXPECT_NE(debug.find("OutputDebugStringA \"cannot start C:\\\\users\\\\"), std::string::npos)
      << debug;
  // The text after the colon is the system's reason; its wording is not compared.
  EXPECT_NE(debug.find(folders[0] + "\\\\setup.exe: "), std::string::npos) << debug;
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
}

TEST(Launcher, AShortBlockFileEndsSilentlyAndRemovesTheTemporaryFolder) {
  Session session;
  MediumPlan plan = ThreeFiles();
  plan.blockFileSize = 555;
  const Medium medium = MakeMedium(session, "medium", plan);
  // Run can be used here because no box is expected; a box would hold the launcher until the
  // timeout and show up as timedOut.
  const RunResult result = session.Run(medium.launcher);
  EXPECT_FALSE(result.timedOut) << "no box may wait for a click";
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  EXPECT_TRUE(TemporaryFolders(session).empty());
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

TEST(Launcher, NoRestartIsRequestedWithoutTheMarker) {
  SessionOptions options;
  // The stub is needed here too: without something to record a request, an empty log would prove
  // nothing.
  options.wineBootStub = true;
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", ThreeFiles());
  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  // The stub's line comes a moment after the launcher ends: give it the same time to appear.
  EXPECT_TRUE(session.WaitForWineBootLog(1, Milliseconds(3000)).empty());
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
