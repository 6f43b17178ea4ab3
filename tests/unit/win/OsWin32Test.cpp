// What only the Win32 twin has, on the real API under Wine: attributes, code pages, the answers of
// GetTempPathA and access lists. The contract it shares with the POSIX twin is OsTest.cpp's and
// OsFileTest.cpp's.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "core/DeleteFolder.h"
#include "os/AnsiFace.h"
#include "os/Win32TempPath.h"
#include "support/SystemInterrupts.h"
#include "support/TestFiles.h"

namespace os {
namespace {

using cvtest::ScratchFolder;

// Hidden and system files are listed like any other, so that DeleteFolder removes them; a POSIX
// file system has no such attributes (native/ has its dot names).
TEST(Win32Folders, AHiddenOrSystemFileIsListedLikeAnyOther) {
  ScratchFolder scratch;
  for (const char* name : {"a.txt", "hidden.txt", "system.txt"}) {
    cvtest::WriteBytes(scratch.Text() + name, "x");
  }
  SetFileAttributesA((scratch.Text() + "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA((scratch.Text() + "system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(scratch.Text())) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "hidden.txt", "system.txt"}));
}

// The twin reads texts as the system's ANSI code page does, which Wine takes from the locale:
// these run under code page 1252 and, registered once more, under 936.
TEST(Win32Text, ReadsTheSystemCodePage) {
  const std::string ji = "\x87\x5C";  // 嘰 in code page 936; "‡\\" in 1252
  std::u32string characters;
  if (GetACP() == 936) {
    EXPECT_EQ(CharacterSize(ji, 0), 2u);
    EXPECT_EQ(CharacterSize(ji + ".dat", 2), 1u);
    EXPECT_TRUE(DecodeText(ji + ".dat", characters));
    EXPECT_EQ(characters, U"\u5630.dat");
    EXPECT_EQ(FindLastBackslash("C:\\dm\\" + ji), 5u);
    EXPECT_EQ(FindLastBackslash(ji + ji + "\\"), 4u);
    EXPECT_FALSE(DecodeText("ends in a lead byte\x87", characters));
  } else if (GetACP() == 1252) {
    EXPECT_EQ(CharacterSize(ji, 0), 1u);
    EXPECT_TRUE(DecodeText(ji + ".dat", characters));
    EXPECT_EQ(characters, U"\u2021\\.dat");
    EXPECT_EQ(FindLastBackslash("C:\\dm\\" + ji), 7u);
  } else {
    GTEST_SKIP() << "written for code pages 936 and 1252, not " << GetACP();
  }
  EXPECT_TRUE(DecodeText("", characters));
  EXPECT_EQ(characters, U"");
}

// A file reached by its 8.3 short name is the file of its long name, which no comparison of the
// two texts shows; where the volume keeps no short names there is nothing to see.
TEST(Win32Identity, AShortNameReachesTheFileOfItsLongName) {
  ScratchFolder scratch;
  const std::string path = scratch.Text() + "setup-launcher.exe";
  cvtest::WriteBytes(path, "MZ");
  cvtest::WriteBytes(scratch.Text() + "setup-other.exe", "MZ");
  char buffer[MAX_PATH];
  const DWORD n = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
  const std::string shortPath(buffer, n);
  if (shortPath == path) GTEST_SKIP() << "this volume keeps no short names";
  EXPECT_EQ(IdentifyFile(shortPath), IdentifyFile(path)) << shortPath;
  EXPECT_NE(IdentifyFile(shortPath), IdentifyFile(scratch.Text() + "setup-other.exe"));
}

// D "C:\dm\乗" under code page 936: the folder's own file goes, the sibling 乗乗x.txt, which a
// listing of "C:\dm\乗*.*" would match as well, stays.
TEST(Win32Text, DeleteFolderSparesTheSiblingOfAFolderEndingIn5C) {
  if (GetACP() != 936) GTEST_SKIP() << "乗 is two characters in code page " << GetACP();
  const std::string cheng = "\x81\x5C";
  ScratchFolder scratch;
  const std::string dm = scratch.Text() + "dm\\";
  ASSERT_TRUE(CreateFolder(dm));
  ASSERT_TRUE(CreateFolder(dm + cheng));
  File::Create(dm + cheng + "\\own.txt").WriteExact("own", 3);
  File::Create(dm + cheng + cheng + "x.txt").WriteExact("sibling", 7);
  cv::DeleteFolder(dm + cheng);
  EXPECT_FALSE(IsFolder(dm + cheng));
  EXPECT_TRUE(IsFile(dm + cheng + cheng + "x.txt"));
}

// The environment variable of the process, put back at the end of the test.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    char value[32768];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    had_ = n > 0 && n < sizeof value;
    if (had_) value_.assign(value, n);
  }
  ~SavedVariable() { SetEnvironmentVariableA(name_, had_ ? value_.c_str() : nullptr); }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

// GetTempPathA takes TMP, then TEMP, and adds the trailing backslash. An answer that does not fit
// its 260 characters, whether the system gives 0 or the size it would need, is no folder at all:
// the launcher then shows its temporary-folder box instead of unpacking somewhere else.
TEST(Win32Machine, ATemporaryFolderLongerThanMaxPathIsNone) {
  SavedVariable tmp("TMP");
  SavedVariable temp("TEMP");
  const auto setBoth = [](const std::string& value) {
    SetEnvironmentVariableA("TMP", value.c_str());
    SetEnvironmentVariableA("TEMP", value.c_str());
  };
  const std::string fits = "C:\\" + std::string(255, 't');  // 258 characters, 259 with "\\"
  setBoth(fits);
  EXPECT_EQ(TempFolder(), fits + "\\");
  for (const std::size_t length : {259u, 260u, 300u, 1000u}) {
    setBoth("C:\\" + std::string(length - 3, 't'));
    EXPECT_EQ(TempFolder(), "") << length << " characters";
  }
}

// The answers Windows gives and Wine does not: a folder too long for the buffer is answered with
// the size it would need, and the buffer holds nothing usable then.
TEST(Win32Machine, TheTemporaryFolderAnswerIsReadWithinItsBuffer) {
  std::string buffer(1000, 'x');
  const std::string path = "C:\\" + std::string(255, 't') + "\\";  // 259 characters
  path.copy(buffer.data(), path.size());
  EXPECT_EQ(TempFolderFromAnswer(259, buffer.c_str()), path);
  EXPECT_EQ(TempFolderFromAnswer(258, buffer.c_str()), path);  // the backslash added
  EXPECT_EQ(TempFolderFromAnswer(0, buffer.c_str()), "");
  EXPECT_EQ(TempFolderFromAnswer(261, buffer.c_str()), "");
  EXPECT_EQ(TempFolderFromAnswer(32768, buffer.c_str()), "");
}

// What the stand-in for GetShortPathNameW answers: the short form, or nothing (0).
const wchar_t* ShortAnswer = nullptr;
int ShortCalls = 0;

DWORD WINAPI FakeShortPath(LPCWSTR, LPWSTR shortPath, DWORD size) {
  ++ShortCalls;
  if (ShortAnswer == nullptr) return 0;
  const DWORD n = static_cast<DWORD>(wcslen(ShortAnswer));
  if (n + 1 > size) return n + 1;
  wcscpy(shortPath, ShortAnswer);
  return n;
}

// A temporary-files folder whose name the code page cannot write (a user name in another script)
// is reached by its short name where the volume keeps one, and as before where it keeps none.
TEST(Win32Machine, ATemporaryFolderOutsideTheCodePageIsReachedByItsShortName) {
  const std::string ansi = "C:\\??\\";  // what GetTempPathA makes of C:\临时\ under 1252
  const wchar_t* chinese = L"C:\\\x4e34\x65f6\\";
  const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x') + L"\\";
  struct Row {
    const char* what;
    const wchar_t* wide;  // GetTempPathW's answer
    UINT codePage;
    const wchar_t* shortForm;  // the stand-in's answer; null: none
    const char* expected;      // null: GetTempPathA's answer, unchanged
    int shortCalls;
  };
  const Row rows[] = {
      {"a name of the code page", L"C:\\Users\\Li\\Temp\\", 1252, L"C:\\USERS\\LI\\", nullptr, 0},
      {"Chinese under 936", chinese, 936, L"C:\\__~1\\", nullptr, 0},
      {"Chinese under 1252", chinese, 1252, L"C:\\__~1\\", "C:\\__~1\\", 1},
      {"a short form without its backslash", chinese, 1252, L"C:\\__~1", "C:\\__~1\\", 1},
      // GetTempPathA would write "l" for the last letter: another folder, or none.
      {"a best fit", L"C:\\Users\\Micha\x0142\\", 1252, L"C:\\Users\\MICHA~1\\",
       "C:\\Users\\MICHA~1\\", 1},
      {"no short names", chinese, 1252, nullptr, nullptr, 1},
      // A volume without short names answers with the long name itself.
      {"the long name for the short", chinese, 1252, chinese, nullptr, 1},
      {"a short form beyond the buffer", chinese, 1252, tooLong.c_str(), nullptr, 1},
      // A UTF-8 code page writes every name as it is.
      {"Chinese under UTF-8", chinese, CP_UTF8, L"C:\\__~1\\", nullptr, 0},
  };
  for (const Row& row : rows) {
    ShortAnswer = row.shortForm;
    ShortCalls = 0;
    EXPECT_EQ(TempFolderInCodePage(ansi, row.wide, row.codePage, &FakeShortPath),
              row.expected == nullptr ? ansi : std::string(row.expected))
        << row.what;
    EXPECT_EQ(ShortCalls, row.shortCalls) << row.what;
  }
}

}  // namespace
}  // namespace os

namespace os {
namespace {

bool TestRunsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const bool elevated =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
      elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

std::string DaclOf(const std::string& path) {
  DWORD needed = 0;
  GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<char> descriptor(needed);
  if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                        &needed)) {
    return {};
  }
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return {};
  }
  const std::string dacl = text;
  LocalFree(text);
  return dacl;
}

// Whether the file system keeps the access list a folder is made with; Wine keeps none where
// it cannot store extended attributes.
bool KeepsAccessLists(const std::string& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  const bool created = CreateDirectoryA(folder.c_str(), &attributes) != 0;
  LocalFree(descriptor);
  return created && DaclOf(folder) == "D:P(A;OICI;FA;;;WD)";
}

TEST(Win32Folder, APrivateFolderOfAnElevatedProcessAdmitsOnlyAdministratorsAndSystem) {
  ScratchFolder scratch;
  const std::string folder = scratch.Text() + "private";
  ASSERT_TRUE(CreatePrivateFolder(folder));
  EXPECT_FALSE(CreatePrivateFolder(folder));
  if (!KeepsAccessLists(scratch.Text() + "probe")) {
    GTEST_SKIP() << "this file system keeps no access lists";
  }
  const std::string dacl = DaclOf(folder);
  EXPECT_EQ(dacl == "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", TestRunsElevated()) << dacl;
}

}  // namespace
}  // namespace os

namespace cvtest {

std::vector<SystemInterrupt> SystemInterrupts() {
  return {{"CTRL_C_EVENT", CTRL_C_EVENT, 130},
          {"CTRL_BREAK_EVENT", CTRL_BREAK_EVENT, 130},
          {"CTRL_CLOSE_EVENT", CTRL_CLOSE_EVENT, 129},
          {"reserved event 3", 3, 0}};
}

}  // namespace cvtest
