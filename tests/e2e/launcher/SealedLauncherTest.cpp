// A launcher sealed to its package by cvpack stamp --seal, with the English example profile (the
// quiet switch /quiet, exit-code inner, a log in %TEMP%), under Wine with CNG's SHA-256: the sealed
// package runs as any other; one changed afterwards, in a way the launcher would otherwise never
// notice, is refused before anything runs, and in place before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kEnglishProfile = std::string(CV_SOURCE_DIR) + "/docs/examples/english.profile";

// Stamps the medium's launcher, sealed to the package beside it.
void StampSealed(const Medium& medium) {
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher,
           kEnglishProfile, "-o", stamped, "--seal", "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
}

// Two files, the last in stored blocks, so that its bytes can be changed in the payload itself.
MediumPlan StoredData() {
  MediumPlan plan;
  std::string data(70000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(16 + i % 200);
  plan.files = {{"readme.txt", "read me\r\n", {}, false}, {"data.bin", data, {}, false, true}};
  return plan;
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Three neighbouring bytes of the last entry's data by +1, -2, +1: the sum of the bytes and the
// sum of the running sums stay, so the Adler-32 in the catalogue and in the stream's trailer still
// match and the entry inflates as before. Only the seal can tell.
void ChangePayloadKeepingAdler(const Medium& medium) {
  const std::string catalogue = ReadText(medium.folder + "/_SETUP.LST");
  const std::size_t count = Le32(catalogue, catalogue.size() - 4);
  const std::uint32_t lastPacked = Le32(catalogue, (count - 1) * 93 + 81);
  std::string payload = ReadText(medium.folder + "/_SETUP.z");
  // The zlib header's 2 bytes and the stored block's 5, then the data.
  const std::size_t at = payload.size() - lastPacked + 7 + 1000;
  payload[at] = static_cast<char>(payload[at] + 1);
  payload[at + 1] = static_cast<char>(payload[at + 1] - 2);
  payload[at + 2] = static_cast<char>(payload[at + 2] + 1);
  WriteText(medium.folder + "/_SETUP.z", payload);
}

void ChangeByte(const std::string& path, std::size_t at) {
  std::string bytes = ReadText(path);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  WriteText(path, bytes);
}

struct Change {
  const char* what;
  const char* file;  // the name the launcher opened it by
  std::function<void(const Medium&)> change;
};
const Change kChanges[] = {
    {"a payload byte that still inflates to the same Adler-32", "_Setup.z",
     ChangePayloadKeepingAdler},
    {"the reserved bytes of a catalogue record", "_Setup.Lst",
     [](const Medium& medium) { ChangeByte(medium.folder + "/_SETUP.LST", 90); }},
    {"a byte of the block file past the title", "_setup.lib",
     [](const Medium& medium) { ChangeByte(medium.folder + "/_SETUP.LIB", 555); }},
};

std::string LogOf(const Session& session) {
  return ReadText(session.TempFolder() + "/Example Writer setup.log");
}

TEST(SealedLauncher, RunsItsOwnPackageToACompleteHandOverAndUnpacksItInPlace) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", StoredData());
  StampSealed(medium);
  ExpectACompleteHandOver(session, session.Run(medium.launcher), medium);

  RunOptions inPlace;
  inPlace.args = "/quiet /S";
  const RunResult result = session.Run(medium.launcher, inPlace);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(ReadText(medium.folder + "/data.bin"), medium.files.back().data);
}

// Quiet, with and without /S: the launcher's code for a failed unpacking, the log naming the file,
// nothing started, no folder left, and in place the medium exactly as it was.
TEST(SealedLauncher, APackageChangedAfterSealingIsRefusedNamingTheFile) {
  for (const Change& change : kChanges) {
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(change.what) + (inPlace ? ", /S" : ""));
      Session session;
      const Medium medium = MakeMedium(session, "medium", StoredData());
      StampSealed(medium);
      change.change(medium);
      const std::vector<std::string> before = Names(medium.folder);
      RunOptions run;
      run.args = inPlace ? "/quiet /S" : "/quiet";
      run.timeout = Milliseconds(20000);
      const RunResult result = session.Run(medium.launcher, run);
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, 18002u);
      EXPECT_TRUE(session.InnerSetupRuns().empty());
      EXPECT_TRUE(TemporaryFolders(session).empty());
      EXPECT_EQ(Names(medium.folder), before);
      const std::string log = LogOf(session);
      EXPECT_NE(log.find(std::string("error 18002 (unpacking failed): ") +
                         session.ToWindows(medium.folder) + "\\" + change.file +
                         ": not the package file this launcher was sealed to"),
                std::string::npos)
          << log;
    }
  }
}

// Watched, the refusal is the extraction box, and the folder goes once it is dismissed.
TEST(SealedLauncher, AWatchedRunShowsTheExtractionBoxAndLeavesNoFolder) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", StoredData());
  StampSealed(medium);
  ChangePayloadKeepingAdler(medium);
  WinProcess launcher = session.Start(medium.launcher);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_NE(box.text.find("An error occurred while unpacking the files."), std::string::npos)
      << box.text;
  session.probe().PressOk(box.hwnd);
  EXPECT_FALSE(launcher.Wait().timedOut);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

// The same change under a launcher without the seal: as today, it unpacks and hands over.
TEST(SealedLauncher, AnUnsealedLauncherRunsTheChangedPackageAsToday) {
  Session session;
  const Medium medium = MakeMedium(session, "medium", StoredData());
  ChangePayloadKeepingAdler(medium);
  const RunResult result = session.Run(medium.launcher);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  const InnerSetupFile* seen = runs[0].File("data.bin");
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->adler32, Adler32Of(medium.files.back().data));
}

}  // namespace
}  // namespace e2e
