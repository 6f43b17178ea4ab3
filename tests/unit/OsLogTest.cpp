// The contract of the verbs behind a quiet run's log (AnsiFace.h), run by both builds: the path's
// environment variables expanded, and each line appended to the file, made when missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Utf8.h"
#include "os/AnsiFace.h"
#include "support/TestFiles.h"

namespace os {
namespace {

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  ASSERT_EQ(_putenv_s(name, value), 0);
#else
  ASSERT_EQ(*value == '\0' ? ::unsetenv(name) : ::setenv(name, value, 1), 0);
#endif
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string text;
  EXPECT_TRUE(cv::Utf8ToUtf16(utf8, text));
  return text;
}

TEST(OsLog, EnvironmentVariablesAreExpandedAndTheUnsetOnesStay) {
  SetEnvironment("CV_LOG_TEST_A", "C:\\Logs");
  SetEnvironment("CV_LOG_TEST_UNSET", "");
  const std::pair<std::u16string, std::u16string> rows[] = {
      {u"plain.log", u"plain.log"},
      {u"%CV_LOG_TEST_A%\\setup.log", u"C:\\Logs\\setup.log"},
      {u"%cv_log_test_a%\\x", u"C:\\Logs\\x"},  // Windows names them in either case
      {u"%CV_LOG_TEST_UNSET%\\x.log", u"%CV_LOG_TEST_UNSET%\\x.log"},
      {u"100% sure %CV_LOG_TEST_A%", u"100% sure %CV_LOG_TEST_A%"},
      {u"%CV_LOG_TEST_A%%CV_LOG_TEST_A%", u"C:\\LogsC:\\Logs"},
      {u"a %% b", u"a %% b"},
  };
  for (const auto& [text, expanded] : rows) {
    std::string shown;
    cv::Utf16ToUtf8(text, shown);
    EXPECT_EQ(ExpandEnvironment(text), expanded) << shown;
  }
  SetEnvironment("CV_LOG_TEST_A", "");
}

TEST(OsLog, LinesAreAppendedToAFileMadeWhenMissing) {
  cvtest::ScratchFolder scratch;
  const std::u16string log = Utf16(scratch.Join("setup run.log"));
  EXPECT_TRUE(AppendToFile(log, "first\r\n"));
  EXPECT_TRUE(AppendToFile(log, "second\r\n"));
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("setup run.log")), "first\r\nsecond\r\n");
  EXPECT_FALSE(AppendToFile(Utf16(scratch.Join("no such folder/setup.log")), "lost\r\n"));
}

}  // namespace
}  // namespace os
