// The publisher's profile text file: the two examples of docs/examples read as they should, a
// table of faulty files each refused with its file, line and problem, and what the format
// forgives. Built natively and for Windows, where the Win32 twin reads the files under Wine.
#include "cvpack/ProfileText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/Utf8.h"
#include "core/Texts.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"

namespace cvpack {
namespace {

using cv::ProfileText;

// A conversion that fails is reported with the text that caused it but does not stop the test, so
// the caller's own comparison still runs on whatever wide holds.
std::u16string Utf16(const std::string& utf8) {
  std::u16string wide;
  EXPECT_TRUE(cv::Utf8ToUtf16(utf8, wide)) << utf8;
  return wide;
}

// CV_EXAMPLES_DIR has to be defined by the build as a string literal. The tests read the example
// files themselves, so a changed value in an example must be matched by a changed expectation
// here.
std::string Example(const std::string& name) {
  return std::string(CV_EXAMPLES_DIR) + "/" + name;
}

// Every text of a language, as a section's lines.
std::string AllTexts(const std::string& caption = "Setup") {
  // The result is eight lines, one for each key a language must have, with caption first. The
  // caption goes in raw, so a test can pass quotes, escapes, placeholders or outer blanks through
  // it. The error-with-context line is quoted because its two closing blanks would otherwise be
  // trimmed, and its \\n reaches the file as a backslash and an n, for the reader to turn into a
  // line break.
  return "caption = " + caption +
         "\nstatus = : starting\nerror-caption = Error\nerror-with-context = \"Failed:\\n  \"\n"
         "error-general = Failed\ncontext-extraction = unpacking\ncontext-hand-over = starting\n"
         "temp-folder-error = no temporary folder\n";
}

// GoogleTest builds a new fixture for each test, so no test sees files written by another. Rows
// within one test do share the folder.
class ProfileTextFile : public ::testing::Test {
 protected:
  // The default name is the one the table of faults builds its expected path from, so the two must
  // change together. Repeated calls under one name replace the file, which is how every row of the
  // table gets its own text.
  std::string Write(const std::string& text, const std::string& name = "medium.profile") {
    const std::string path = scratch_.Utf8(name);
    cvtest::utf8::WriteBytes(path, text);
    return path;
  }

  // The failure of reading text, or "(read)".
  std::string Failure(const std::string& text) {
    // Only cv::Failure is turned into text. An exception of another type leaves this method and
    // fails the test, so a fault raised in the wrong way cannot pass for a refusal.
    try {
      ReadProfileText(Write(text));
    } catch (const cv::Failure& failure) {
      return failure.what();
    }
    // This text never starts with the file's path, so a faulty file that is read without complaint
    // fails its row.
    return "(read)";
  }

  cvtest::ScratchFolder scratch_;
};

TEST_F(ProfileTextFile, TheEnglishExampleGivesEveryField) {
  const StampRequest request = ReadProfileText(Example("english.profile"));
  EXPECT_TRUE(request.HasVersion);
  EXPECT_EQ(request.Version.ProductName, "Example Writer");
  EXPECT_EQ(request.Version.CompanyName, "Example Software Ltd.");
  EXPECT_EQ(request.Version.Version, "2.1.0");
  EXPECT_EQ(request.Version.Copyright, "Copyright (C) 2026 Example Software Ltd.");
  EXPECT_EQ(request.Version.FileDescription, "Example Writer Setup");
  EXPECT_EQ(request.IconPath, "");
  const cv::Profile& profile = request.Profile;
  EXPECT_EQ(profile.NamesCodePage, 1252u);
  EXPECT_TRUE(profile.PassArguments);
  EXPECT_TRUE(profile.ExitWithInnerCode);
  EXPECT_TRUE(profile.FolderWithoutBackslash);
  EXPECT_EQ(profile.QuietSwitch, u"/quiet");
  // The variable is expected just as written: reading the profile does not expand %TEMP%.
  EXPECT_EQ(profile.LogFile, u"%TEMP%\\Example Writer setup.log");
  EXPECT_FALSE(profile.Seal.Present);
  // The check has to be an ASSERT, because the next line would index an empty list if no language
  // had been read.
  ASSERT_EQ(profile.Languages.size(), 1u);
  const cv::ProfileLanguage& english = profile.Languages[0];
  EXPECT_EQ(english.LanguageId, 0x0409);
  EXPECT_EQ(english.Text(ProfileText::kProgressCaption), u"Example Writer Setup");
  // The escape \\n comes out as CR LF, and the two blanks after it survive.
  EXPECT_EQ(english.Text(ProfileText::kErrorBoxWithContext),
            u"Example Writer Setup has found the following error:\r\n  ");
  EXPECT_EQ(english.Text(ProfileText::kErrorBoxGeneral),
            u"Example Writer Setup has met an unexpected error.");
  // The round trip through the binary form shows that what was read from text can be written and
  // parsed back to an equal profile.
  const std::vector<std::uint8_t> bytes = cv::SerializeProfile(profile);
  EXPECT_TRUE(cv::ParseProfile(bytes.data(), bytes.size()) == profile);
}

// The Chinese example holds the launcher's own texts: language for language, each text is the
// UTF-16 of the GBK bytes that a launcher without a profile shows.
TEST_F(ProfileTextFile, TheChineseExampleIsTheLaunchersOwnTexts) {
  // The array is indexed by the value of ProfileText, and every slot starts as null. A text added
  // to the enumeration needs an assignment here too, or the loop below hands a null pointer to
  // Decode.
  const char* gbk[cv::kProfileTextCount] = {};
  gbk[static_cast<std::size_t>(ProfileText::kProgressCaption)] = cv::texts::kProgressCaption;
  gbk[static_cast<std::size_t>(ProfileText::kStatusSentence)] = cv::texts::kStatusSentence;
  gbk[static_cast<std::size_t>(ProfileText::kErrorCaption)] = cv::texts::kCaptionError;
  gbk[static_cast<std::size_t>(ProfileText::kErrorBoxWithContext)] =
      cv::texts::kErrorBoxWithContext;
  gbk[static_cast<std::size_t>(ProfileText::kErrorBoxGeneral)] = cv::texts::kErrorBoxGeneral;
  gbk[static_cast<std::size_t>(ProfileText::kContextExtraction)] = cv::texts::kContextExtraction;
  gbk[static_cast<std::size_t>(ProfileText::kContextHandOver)] = cv::texts::kContextHandOver;
  gbk[static_cast<std::size_t>(ProfileText::kTempFolderError)] = cv::texts::kTempFolderError;

  const StampRequest request = ReadProfileText(Example("chinese.profile"));
  EXPECT_FALSE(request.HasVersion);
  // The reader refuses a written code-page = 0, as the table of faults shows, so 0 here stands for
  // a profile whose text gives no code page.
  EXPECT_EQ(request.Profile.NamesCodePage, 0u);
  // Without this check an empty list would be indexed on the next line, and the loop after it
  // would pass without comparing anything.
  ASSERT_FALSE(request.Profile.Languages.empty());
  // The position matters as well as the identifier, since the first language is the fallback.
  EXPECT_EQ(request.Profile.Languages[0].LanguageId, 0x0804);
  for (const cv::ProfileLanguage& language : request.Profile.Languages) {
    for (std::size_t slot = 0; slot < cv::kProfileTextCount; ++slot) {
      std::string utf8;
      // Windows code page 936 is GBK. The text goes from GBK to UTF-8 here and to UTF-16 in the
      // comparison, and a failed decoding ends the test because there would be nothing meaningful
      // to compare.
      ASSERT_TRUE(os::utf8::Decode(gbk[slot], 936, utf8));
      EXPECT_EQ(language.Texts[slot], Utf16(utf8))
          << std::hex << language.LanguageId << " "
          << cv::ProfileTextKey(static_cast<ProfileText>(slot));
    }
  }
}

TEST_F(ProfileTextFile, AFaultNamesTheFileTheLineAndTheProblem) {
  const std::string language = "[language 0409]\n" + AllTexts();
  struct Row {
    const char* what;
    std::string text;
    int line;  // 0: the file as a whole
    // Only the start of the message is given, so a row may stop early where the rest adds nothing.
    std::string problem;
  };
  // This is one unit past the limit. Its row spells out 1025 and 1024, so a change to the constant
  // needs a change there too.
  const std::string longText(cv::kMaxProfileTextLength + 1, 'x');
  const Row rows[] = {
      {"a key before any section", "caption = x\n" + language, 1,
       "\"caption = x\" comes before any [section]"},
      {"no equals sign", language + "status\n", 10, "neither \"key = value\" nor a [section]"},
      {"an unknown section", "[products]\n", 1,
       "unknown section [products]; the sections are [product], [names], [unattended] and "
       "[language XXXX]"},
      {"an unclosed head", "[product\n", 1, "a section's head ends with \"]\""},
      {"a misspelt key", "[language 0409]\ncaptoin = x\n", 2,
       "unknown key \"captoin\" in [language 0409]; it takes caption, status, error-caption, "
       "error-with-context, error-general, context-extraction, context-hand-over and "
       "temp-folder-error"},
      {"a key of another section", "[names]\nname = x\n", 2,
       "unknown key \"name\" in [names]; it takes code-page"},
      {"texts missing", "\n[language 0409]\ncaption = x\nstatus = y\nerror-caption = z\n", 2,
       "[language 0409] lacks error-with-context, error-general, context-extraction, "
       "context-hand-over and temp-folder-error"},
      {"a key twice", language + "caption = again\n", 10,
       "caption given twice in [language 0409] (first at line 2)"},
      {"a language twice", language + "[language 0409]\n", 10,
       "[language 0409] again (it began at line 1)"},
      {"a language twice in other letters", "[language 040c]\n" + AllTexts() + "[language 040C]\n",
       10, "[language 040C] again"},
      {"a section twice", "[names]\n[unattended]\n[names]\n" + language, 3,
       "[names] again (it began at line 1)"},
      {"a language by name", "[language en-US]\n", 1,
       "\"en-US\" is no language identifier: four hexadecimal digits, as in [language 0409]"},
      {"three digits", "[language 409]\n", 1, "\"409\" is no language identifier"},
      {"language 0000", "[language 0000]\n", 1, "0000 names no language"},
      {"no language", "# nothing\n[names]\ncode-page = 1252\n", 0,
       "no [language XXXX] section; a profile needs one at least"},
      {"an empty value", language + "[names]\ncode-page =\n", 11, "code-page has no value"},
      {"an empty text", "[language 0409]\n" + AllTexts("\"\""), 2, "caption is empty"},
      {"{product} without a product", "[language 0409]\n" + AllTexts("{product} Setup"), 2,
       "{product} needs the name of [product]"},
      {"an unknown placeholder", "[product]\nname = P\n[language 0409]\n" + AllTexts("{Product}"),
       4, "unknown placeholder {Product}; the one there is is {product}"},
      {"an unknown escape", "[language 0409]\n" + AllTexts("a\\tb"), 2,
       "unknown escape \\t; the escapes are \\n, \\\\, \\\" and \\{"},
      {"\\r", "[language 0409]\n" + AllTexts("a\\r\\nb"), 2,
       "\\r: write a line break as \\n, which stands for CR LF"},
      {"a backslash at the end", "[language 0409]\n" + AllTexts("a\\"), 2, "unknown escape \\;"},
      {"an unended quote", "[language 0409]\n" + AllTexts("\"Setup"), 2,
       "a quoted text ends with a quote"},
      {"a lone quote", "[language 0409]\n" + AllTexts("\""), 2, "a quoted text ends with a quote"},
      {"a quote inside quotes", "[language 0409]\n" + AllTexts("\"a\"b\""), 2,
       "a quote inside a quoted text is written \\\""},
      {"a text too long", "[language 0409]\n" + AllTexts(longText), 2,
       "caption is 1025 UTF-16 units long; at most 1024"},
      {"a code page of letters", language + "[names]\ncode-page = utf8\n", 11,
       "code-page \"utf8\" is no code page number, as 1252"},
      {"code page 0", language + "[names]\ncode-page = 0\n", 11, "code-page \"0\" is no code"},
      {"a code page past 16 bits", language + "[names]\ncode-page = 65536\n", 11,
       "code-page \"65536\" is no code page number"},
      {"a code page the system lacks", language + "[names]\ncode-page = 4242\n", 11,
       "code page 4242 is not known on this system"},
      {"true for yes", language + "[unattended]\npass-arguments = true\n", 11,
       "pass-arguments is yes or no, not \"true\""},
      {"Yes for yes", language + "[unattended]\nfolder-without-backslash = Yes\n", 11,
       "folder-without-backslash is yes or no, not \"Yes\""},
      {"an exit code", language + "[unattended]\nexit-code = 3\n", 11,
       "exit-code is inner or zero, not \"3\""},
      {"the launcher's /S", language + "[unattended]\nquiet-switch = /s\n", 11,
       "quiet-switch /s is one of the launcher's own"},
      {"the launcher's D", language + "[unattended]\nquiet-switch = d\n", 11,
       "quiet-switch d is one of the launcher's own"},
      {"a switch of two words", language + "[unattended]\nquiet-switch = /very quiet\n", 11,
       "quiet-switch is one word, without blanks or quotes"},
      {"a log without quiet", language + "[unattended]\nlog = C:\\setup.log\n", 11,
       "log is written only in quiet mode; give a quiet-switch too"},
      {"a product without name", "[product]\nversion = 1.0.0\n" + language, 1,
       "[product] needs a name"},
      {"a version of two numbers", "[product]\nname = P\nversion = 1.2\n" + language, 3,
       "version \"1.2\" is not three or four numbers of 0 to 65535, as 1.2.3"},
      {"a version of five", "[product]\nname = P\nversion = 1.2.3.4.5\n" + language, 3,
       "version \"1.2.3.4.5\" is not"},
      {"a version past 16 bits", "[product]\nname = P\nversion = 1.65536.0\n" + language, 3,
       "version \"1.65536.0\" is not"},
      {"a version with letters", "[product]\nname = P\nversion = 1.0.0-beta\n" + language, 3,
       "version \"1.0.0-beta\" is not"},
      {"a version ending in a dot", "[product]\nname = P\nversion = 1.0.0.\n" + language, 3,
       "version \"1.0.0.\" is not"},
      {"a company without a version", "[product]\nname = P\ncompany = C\n" + language, 3,
       "company is version information, which needs a version too"},
      {"an icon that is not there", "[product]\nname = P\nicon = missing.ico\n" + language, 3,
       "icon " + scratch_.Utf8("missing.ico") + ": no such file"},
      {"not UTF-8", language + "# caf\xE9\n", 10, "not valid UTF-8"},
      {"a control character", language + "# a\x01z\n", 10, "a control character"},
  };
  for (const Row& row : rows) {
    const std::string path = scratch_.Utf8("medium.profile");
    const std::string expected =
        path + (row.line > 0 ? ":" + std::to_string(row.line) : "") + ": " + row.problem;
    const std::string failure = Failure(row.text);
    // This is a test for a prefix: a failure shorter than expected compares unequal too. EXPECT
    // lets the remaining rows run after a mismatch.
    EXPECT_EQ(failure.compare(0, expected.size(), expected), 0)
        << row.what << ":\n  got      " << failure << "\n  expected " << expected;
  }
}

TEST_F(ProfileTextFile, BlanksCommentsLineEndsAndOrderAreForgiven) {
  // The icon must exist, since a missing one is refused. Four arbitrary bytes are enough, because
  // reading the profile does not check that they form an icon.
  cvtest::utf8::WriteBytes(scratch_.Utf8("app.ico"), "icon");
  // The lines mix CR LF with LF, and [product] comes last although both captions use {product}, so
  // placeholders can be filled only once the whole file is known.
  const std::string text =
      "\xEF\xBB\xBF# a comment\r\n"
      "; another\r\n"
      "   \t \r\n"
      "[language 0804]\r\n" +
      AllTexts("\t{product}\\{product} {a b} { \\\\ \\\"  ") +
      "\n"
      "[ unattended ]\n"
      "exit-code=zero\n"
      "pass-arguments = no\n"
      "[language 0C04]\n" +
      AllTexts("\" {product} \"") +
      "  [product]  \n"
      "\tname\t=\tWriter \xE4\xB8\xAD\n"
      "icon = app.ico\n";
  const StampRequest request = ReadProfileText(Write(text));
  EXPECT_EQ(request.IconPath, scratch_.Utf8("app.ico"));
  // A name without a version gives no version information, yet the name is still kept.
  EXPECT_FALSE(request.HasVersion);
  EXPECT_EQ(request.Version.ProductName, "Writer \xE4\xB8\xAD");
  const cv::Profile& profile = request.Profile;
  EXPECT_FALSE(profile.PassArguments);
  EXPECT_FALSE(profile.ExitWithInnerCode);
  EXPECT_TRUE(profile.QuietSwitch.empty());
  ASSERT_EQ(profile.Languages.size(), 2u);  // in the file's order: the first is the fallback
  EXPECT_EQ(profile.Languages[0].LanguageId, 0x0804);
  EXPECT_EQ(profile.Languages[1].LanguageId, 0x0C04);
  EXPECT_EQ(profile.Languages[0].Text(ProfileText::kProgressCaption),
            u"Writer \u4E2D{product} {a b} { \\ \"");
  // Quotes keep the outer blanks that the unquoted caption loses, and the placeholder is still
  // filled inside them.
  EXPECT_EQ(profile.Languages[1].Text(ProfileText::kProgressCaption), u" Writer \u4E2D ");
  EXPECT_EQ(profile.Languages[1].Text(ProfileText::kErrorBoxWithContext), u"Failed:\r\n  ");
}

// The icon is found beside the profile, wherever cvpack runs.
TEST_F(ProfileTextFile, TheIconIsResolvedAgainstTheProfilesFolder) {
  // The folder's name has a blank and a character outside ASCII, so the path has to stay UTF-8 all
  // the way through.
  const std::string folder = scratch_.Utf8Folder("publisher \xE4\xB8\xAD");
  cvtest::utf8::WriteBytes(os::utf8::Join(folder, "app.ico"), "icon");
  const std::string path = os::utf8::Join(folder, "medium.profile");
  cvtest::utf8::WriteBytes(path,
                           "[product]\nname = P\nicon = app.ico\n[language 0409]\n" + AllTexts());
  // The paths are compared as strings, so the separator has to be the one Join writes.
  EXPECT_EQ(ReadProfileText(path).IconPath, os::utf8::Join(folder, "app.ico"));
}

TEST_F(ProfileTextFile, AMissingFileIsNamed) {
  const std::string path = scratch_.Utf8("absent.profile");
  try {
    ReadProfileText(path);
    // ADD_FAILURE records the failure without throwing, so a file that is read after all cannot
    // end up in the handler below.
    ADD_FAILURE() << "read";
  } catch (const cv::Failure& failure) {
    // Only the path is required here, not a particular wording or position.
    EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace cvpack
