// One file for downloads: cvpack create --single-file writes a launcher that carries its package,
// sealed to it. Signed, it runs to a complete hand-over with its own folder as the source folder,
// and /S unpacks beside it; a byte changed after signing fails the signature and the seal; cut
// short, it shows the extraction box and runs nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kCaption = "错误";
const std::string kExtractionBox = "Corvane 发现以下错误:\r\n  解压缩文件时发生错误";

// The plan's files packed by cvpack into <session>/<name>/setup.exe, a single file stamped with
// the launcher's own texts. The launcher is the one MakeMedium copies, of the build under test.
Medium MakeSingleFile(const Session& session, const std::string& name, const MediumPlan& plan) {
  const Medium parts = MakeMedium(session, name + " parts", plan);
  const std::string source = session.Folder() + "/" + name + " source";
  fs::create_directories(source);
  for (const MediumFile& file : parts.files) WriteText(source + "/" + file.name, file.data);
  Medium single;
  single.folder = session.Folder() + "/" + name;
  fs::create_directories(single.folder);
  single.launcher = single.folder + "/setup.exe";
  single.files = parts.files;
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "create", source, "--single-file",
           single.launcher, "--title", plan.title, "--launcher", parts.launcher, "-q"},
          {}, Milliseconds(60000));
  return single;
}

struct Keys {
  std::string cert, key;
};

Keys ThrowawayKeys(const Session& session) {
  const std::string keys = session.Folder() + "/keys";
  fs::create_directories(keys);
  RunTool(
      {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
       "/CN=Throwaway test publisher", "-keyout", keys + "/key.pem", "-out", keys + "/cert.pem"},
      {}, Milliseconds(60000));
  return {keys + "/cert.pem", keys + "/key.pem"};
}

void SignInPlace(const Keys& keys, const std::string& program) {
  RunTool({"osslsigncode", "sign", "-certs", keys.cert, "-key", keys.key, "-n", "Test setup", "-h",
           "sha256", "-in", program, "-out", program + ".signed"},
          {}, Milliseconds(60000));
  fs::rename(program + ".signed", program);
}

int VerifySignature(const Keys& keys, const std::string& program) {
  return RunTool({"osslsigncode", "verify", "-in", program, "-CAfile", keys.cert}, {},
                 Milliseconds(60000), false)
      .status;
}

MediumPlan Plan() {
  MediumPlan plan;
  plan.title = "Single file";
  plan.files = {{"readme.txt", "read me\r\n", {}, false},
                {"data.bin", std::string(300000, 'x') + std::string(70000, 'y'), {}, false}};
  return plan;
}

TEST(SingleFile, SignedItRunsToACompleteHandOverFromItsOwnFolder) {
  Session session;
  const Medium single = MakeSingleFile(session, "download", Plan());
  const Keys keys = ThrowawayKeys(session);
  SignInPlace(keys, single.launcher);
  EXPECT_EQ(VerifySignature(keys, single.launcher), 0);
  EXPECT_EQ(Names(single.folder), std::vector<std::string>{"setup.exe"});

  ExpectACompleteHandOver(session, session.Run(single.launcher), single);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].commandLine,
            "\"" + runs[0].folder + "setup.exe\" \"" + session.ToWindows(single.folder) + "\\\"");
  EXPECT_EQ(Names(single.folder), std::vector<std::string>{"setup.exe"});
}

TEST(SingleFile, SignedItsInPlaceRunUnpacksBesideIt) {
  Session session;
  const Medium single = MakeSingleFile(session, "download", Plan());
  SignInPlace(ThrowawayKeys(session), single.launcher);
  RunOptions run;
  run.args = "/S";
  const RunResult result = session.Run(single.launcher, run);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  EXPECT_EQ(Names(single.folder),
            (std::vector<std::string>{"CVSetup.exe", "data.bin", "readme.txt", "setup.exe"}));
  for (const MediumFile& file : single.files) {
    const std::string name = file.name == "Setup.exe" ? "CVSetup.exe" : file.name;
    EXPECT_TRUE(ReadText(single.folder + "/" + name) == file.data) << name;
  }
}

// Both a byte of the payload and one of the block file that no title holds: only the signature
// and the seal see the second, as an unsealed launcher never reads it.
TEST(SingleFile, AByteOfTheCarriedPackageChangedAfterSigningFailsTheSignatureAndTheSeal) {
  for (const bool inPayload : {true, false}) {
    SCOPED_TRACE(inPayload ? "payload" : "block file");
    Session session;
    const Medium single = MakeSingleFile(session, "download", Plan());
    const Keys keys = ThrowawayKeys(session);
    const std::string unsignedBytes = ReadText(single.launcher);
    SignInPlace(keys, single.launcher);
    std::string bytes = ReadText(single.launcher);
    ASSERT_GT(bytes.size(), unsignedBytes.size());
    // The block file is the last part, its title 296 bytes into it; the payload ends before it.
    const std::size_t block = unsignedBytes.rfind(Plan().title) - 296;
    bytes[inPayload ? block - 40 : block + 10] ^= 0x01;
    WriteText(single.launcher, bytes);
    EXPECT_NE(VerifySignature(keys, single.launcher), 0);

    WinProcess launcher = session.Start(single.launcher);
    const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
    EXPECT_EQ(box.text, kExtractionBox);
    session.probe().PressOk(box.hwnd);
    EXPECT_EQ(launcher.Wait().exitCode, 0u);
    EXPECT_TRUE(session.InnerSetupRuns().empty());
    EXPECT_TRUE(TemporaryFolders(session).empty());
  }
}

// A download cut short anywhere in its package: the extraction box, nothing run, nothing left.
TEST(SingleFile, CutShortItShowsTheExtractionBoxAndRunsNothing) {
  Session session;
  const Medium single = MakeSingleFile(session, "download", Plan());
  const std::string bytes = ReadText(single.launcher);
  WriteText(single.launcher, bytes.substr(0, bytes.size() - 1000));
  WinProcess launcher = session.Start(single.launcher);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.text, kExtractionBox);
  session.probe().PressOk(box.hwnd);
  const RunResult result = launcher.Wait();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  EXPECT_TRUE(TemporaryFolders(session).empty());
  EXPECT_EQ(Names(single.folder), std::vector<std::string>{"setup.exe"});
}

}  // namespace
}  // namespace e2e
