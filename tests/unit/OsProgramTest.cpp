// The contract of os/Program.h, run by both builds: what the running program reads from its own
// image and the user's UI language, and the test switches that stand in for both.
#include "os/Program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "os/TestSeams.h"

namespace os {
namespace {

using Bytes = std::vector<std::uint8_t>;

#ifdef _WIN32
// The test program's own resource (win/TestResources.rc): bytes that end in a zero and a 0xFF,
// so a reader that stops at a zero or reads signed bytes shows.
const Bytes kImageResource = {'o', 'w', 'n', ' ', 'b', 'y', 't', 'e', 's', 0x00, 0xFF};
#endif

class OsProgram : public ::testing::Test {
 protected:
  void SetUp() override { ResetForTests(); }
  void TearDown() override { ResetForTests(); }
};

TEST_F(OsProgram, AResourceReadsAsTheImageHoldsIt) {
  // The tests are a program as built: it carries no profile.
  EXPECT_TRUE(ProgramResource("CVPROFILE").empty());
  EXPECT_TRUE(ProgramResource("NO SUCH RESOURCE").empty());
#ifdef _WIN32
  // A resource the image does carry, byte for byte.
  EXPECT_EQ(ProgramResource("CVTESTDATA"), kImageResource);
#endif
}

TEST_F(OsProgram, AReplacedResourceReadsAsTheTestSetItUntilTheReset) {
  const Bytes profile = {0x43, 0x56, 0x00, 0xFF, 0x01};
  ReplaceProgramResourceForTests("CVPROFILE", profile);
  EXPECT_EQ(ProgramResource("CVPROFILE"), profile);
  EXPECT_TRUE(ProgramResource("OTHER").empty());  // only the name replaced
  ReplaceProgramResourceForTests("CVPROFILE", {});
  EXPECT_TRUE(ProgramResource("CVPROFILE").empty());
#ifdef _WIN32
  ReplaceProgramResourceForTests("CVTESTDATA", profile);
  EXPECT_EQ(ProgramResource("CVTESTDATA"), profile);
#endif
  ResetForTests();
  EXPECT_TRUE(ProgramResource("CVPROFILE").empty());
#ifdef _WIN32
  EXPECT_EQ(ProgramResource("CVTESTDATA"), kImageResource);
#endif
}

TEST_F(OsProgram, TheUiLanguageIsALanguageIdentifierOrTheOneATestSet) {
  const std::uint16_t system = UserUiLanguage();
  // A LANGID: a primary language in the low 10 bits that is not LANG_NEUTRAL.
  EXPECT_NE(system & 0x3FF, 0);
  UseUiLanguageForTests(0x0804);
  EXPECT_EQ(UserUiLanguage(), 0x0804);
  UseUiLanguageForTests(0);
  EXPECT_EQ(UserUiLanguage(), system);
}

}  // namespace
}  // namespace os
