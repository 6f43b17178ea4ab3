// A launcher sealed to its package (core/PackageSeal.h) hands over to that package only: a change
// to any of its three files, even one the launcher would otherwise never notice, is an unpacking
// failure that names the file, starts nothing and leaves nothing; in place it writes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Utf8.h"
#include "core/LaunchSequence.h"
#include "core/LauncherState.h"
#include "core/LauncherTexts.h"
#include "core/TestSeams.h"
#include "core/Texts.h"
#include "core/Unattended.h"
#include "os/Sha256.h"
#include "os/TestSeams.h"
#include "support/RecordingUi.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

using cvtest::BytesAsUtf16;
using cvtest::ListFolder;
using cvtest::ReadBytes;
using cvtest::WriteBytes;
using Lines = std::vector<std::string>;

os::Sha256Digest Digest(const std::string& bytes) {
  os::Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.Finish();
}

// A stored (level 0) zlib stream of data: its bytes lie in it as they are, from offset 7 on (the
// two bytes of the zlib header, the five of the stored block's).
constexpr std::size_t kStoredDataOffset = 7;

// Changes three neighbouring bytes by +1, -2, +1: the sum of the bytes stays, and so does the sum
// of the running sums, so the Adler-32 is the same and the entry inflates and checks as before.
void ChangeKeepingAdler(std::string& bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] + 1);
  bytes[at + 1] = static_cast<char>(bytes[at + 1] - 2);
  bytes[at + 2] = static_cast<char>(bytes[at + 2] + 1);
}

class SealedLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::ResetForTests();
    ResetForTests();
    ReadProfileAndChooseTexts(&BytesAsUtf16);
    medium_ = scratch_.Join("medium");
    temp_ = scratch_.Join("temp");
    // Bytes of every value, so the change below neither wraps nor meets the same byte twice.
    std::string data(70000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(16 + i % 200);
    package_.entries = {{"Setup.exe", "MZ inner program"}, {"data.bin", data}};
    package_.entries[1].stream = cvtest::Compress(data, 0);
  }
  void TearDown() override {
    ResetForTests();
    os::ResetForTests();
  }

  // Stamps the launcher with exit-code inner, the quiet switch and a log, sealed to the package
  // as it is now when sealed is true.
  void Stamp(bool sealed) {
    Profile profile;
    profile.ExitWithInnerCode = true;
    profile.QuietSwitch = u"/quiet";
    ASSERT_TRUE(Utf8ToUtf16(LogPath(), profile.LogFile));
    if (sealed) {
      profile.Seal.Present = true;
      profile.Seal.Catalogue = Digest(package_.Catalogue());
      profile.Seal.Payload = Digest(package_.Payload());
      profile.Seal.BlockFile = Digest(package_.BlockFile());
    }
    Launcher().Stamped = profile;
  }

  // A fresh medium and temporary folder with the package written into the medium.
  void WriteMedium() {
    for (const std::string& folder : {medium_, temp_}) {
      fs::remove_all(folder);
      fs::create_directory(folder);
    }
    fs::remove(LogPath());
    package_.WriteTo(medium_);
  }

  std::string LogPath() const { return scratch_.Join("setup.log"); }
  // The log's line of the failure: the one before "ending with exit code N".
  std::string FailureLine() const {
    const std::string text = ReadBytes(LogPath());
    const std::size_t last = text.rfind("\r\n", text.size() - 3);
    const std::size_t before = text.rfind("\r\n", last - 1);
    // Each line starts with the time, "2026-12-31 20:16:27 ".
    return text.substr(before + 2 + 20, last - before - 2 - 20);
  }
  std::string SourceDir() const { return scratch_.Text() + "medium\\"; }
  std::size_t DataOffset() const {
    return cvtest::Compress(package_.entries[0].data).size() + kStoredDataOffset;
  }

  cvtest::ScratchFolder scratch_;
  std::string medium_;
  std::string temp_;
  cvtest::TestPackage package_;
};

// Each file changed after sealing, in a way the launcher would pass without the seal, with and
// without /S, quiet (for the exit code and the log) and watched (for the box).
TEST_F(SealedLaunchTest, AChangeToAnyPackageFileIsRefusedNamingTheFile) {
  struct Row {
    const char* what;
    const char* file;  // the name the launcher opened it by
    std::function<void(const std::string& medium, std::size_t dataOffset)> change;
  };
  const Row rows[] = {
      {"a payload byte, its entry still inflating to the same Adler-32", kPayloadOpenName,
       [](const std::string& medium, std::size_t dataOffset) {
         std::string payload = ReadBytes(medium + "/_SETUP.z");
         ChangeKeepingAdler(payload, dataOffset + 1000);
         WriteBytes(medium + "/_SETUP.z", payload);
       }},
      {"a byte after the last stream", kPayloadOpenName,
       [](const std::string& medium, std::size_t) {
         WriteBytes(medium + "/_SETUP.z", ReadBytes(medium + "/_SETUP.z") + "x");
       }},
      {"the reserved bytes of a record", kCatalogueOpenName,
       [](const std::string& medium, std::size_t) {
         std::string catalogue = ReadBytes(medium + "/_SETUP.LST");
         catalogue[90] = 'x';
         WriteBytes(medium + "/_SETUP.LST", catalogue);
       }},
      {"a byte of the block file past the title", kBlockFileOpenName,
       [](const std::string& medium, std::size_t) {
         std::string block = ReadBytes(medium + "/_SETUP.LIB");
         block[555] = 'x';
         WriteBytes(medium + "/_SETUP.LIB", block);
       }},
  };
  const std::u16string extractionBox =
      BytesAsUtf16(std::string(texts::kErrorBoxWithContext) + texts::kContextExtraction);
  for (const Row& row : rows) {
    for (const bool inPlace : {false, true}) {
      for (const bool quiet : {true, false}) {
        SCOPED_TRACE(std::string(row.what) + (inPlace ? ", /S" : "") + (quiet ? ", quiet" : ""));
        Stamp(true);
        WriteMedium();
        row.change(medium_, DataOffset());
        const Lines before = ListFolder(medium_);
        cvtest::RecordingUi ui;
        cvtest::RecordingServices services;
        services.programFolder = medium_;
        services.tempFolder = temp_;
        services.draws = {17};
        Lines arguments;
        if (quiet) arguments.push_back("/quiet");
        if (inPlace) arguments.push_back("/S");
        const std::int32_t code = Launch(ui, services, arguments);

        EXPECT_EQ(code, kExitUnpackingFailed);
        EXPECT_TRUE(services.commandLines.empty()) << "nothing was started";
        EXPECT_TRUE(ListFolder(temp_).empty()) << "no folder is left";
        if (inPlace) {
          EXPECT_EQ(ListFolder(medium_), before) << "nothing was written in place";
        }
        if (quiet) {
          EXPECT_EQ(FailureLine(), "error 18002 (unpacking failed): " + SourceDir() + row.file +
                                       ": not the package file this launcher was sealed to (its "
                                       "SHA-256 differs from the seal's)");
        } else {
          EXPECT_EQ(ui.errorBoxes, std::vector<std::u16string>{extractionBox});
        }
      }
    }
  }
}

TEST_F(SealedLaunchTest, TheSealedPackageUnpacksAndHandsOverAsWithoutTheSeal) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "/S" : "a normal run");
    Stamp(true);
    WriteMedium();
    cvtest::RecordingUi ui;
    cvtest::RecordingServices services;
    services.programFolder = medium_;
    services.tempFolder = temp_;
    services.draws = {17};
    std::string unpacked;
    services.innerProgram = [&] { unpacked = ReadBytes(temp_ + "/~cv17.dir/data.bin"); };
    const std::int32_t code = Launch(ui, services, inPlace ? Lines{"/S"} : Lines{});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ui.errorBoxes.empty());
    // The gauge went through the payload once, to its end.
    EXPECT_EQ(ui.advanced, static_cast<std::int64_t>(package_.Payload().size()));
    if (inPlace) {
      EXPECT_EQ(ReadBytes(medium_ + "/data.bin"), package_.entries[1].data);
      EXPECT_TRUE(services.commandLines.empty());
    } else {
      EXPECT_EQ(unpacked, package_.entries[1].data);
      EXPECT_EQ(services.commandLines.size(), 1u);
      EXPECT_TRUE(ListFolder(temp_).empty());
    }
  }
}

// Without a seal, the same changed payload is a package like any other, as it always was.
TEST_F(SealedLaunchTest, AnUnsealedLauncherRunsTheChangedPayload) {
  Stamp(false);
  WriteMedium();
  std::string payload = ReadBytes(medium_ + "/_SETUP.z");
  ChangeKeepingAdler(payload, DataOffset() + 1000);
  WriteBytes(medium_ + "/_SETUP.z", payload);
  cvtest::RecordingUi ui;
  cvtest::RecordingServices services;
  services.programFolder = medium_;
  services.tempFolder = temp_;
  services.draws = {17};
  std::string unpacked;
  services.innerProgram = [&] { unpacked = ReadBytes(temp_ + "/~cv17.dir/data.bin"); };
  EXPECT_EQ(Launch(ui, services, {}), 0);
  EXPECT_TRUE(ui.errorBoxes.empty());
  ASSERT_EQ(unpacked.size(), package_.entries[1].data.size());
  EXPECT_NE(unpacked, package_.entries[1].data) << "the change must be one the seal alone sees";
  EXPECT_EQ(cvtest::Adler32(unpacked), cvtest::Adler32(package_.entries[1].data));
}

}  // namespace
}  // namespace cv
