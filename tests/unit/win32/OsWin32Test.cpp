// The Win32 twin on the real API, under Wine: files, folders and the child process runner.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "core/DeleteFolder.h"
#include "os/Win32TempPath.h"
#include "os/os.h"
#include "support/TestFiles.h"

namespace os {
namespace {

using cvtest::ScratchFolder;

TEST(Win32File, ReadsWritesSeeksAndFailsLoudly) {
  ScratchFolder scratch;
  const std::string path = scratch.Text() + "data.bin";
  // The second create finds the first file in the way and replaces it, shorter.
  for (const char* bytes : {"first version, longer", "0123456789"}) {
    File out = File::Create(path);
    out.WriteExact(bytes, std::strlen(bytes));
    out.Close();
  }
  File in = File::OpenRead(path);
  EXPECT_EQ(in.Size(), 10);
  in.Seek(4);
  char buffer[4] = {};
  in.ReadExact(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "456");
  in.Skip(1);
  in.ReadExact(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_THROW(in.ReadExact(buffer, 1), cv::ReadFailure);
  // A read-only open works on a file that is read-only, as on a CD.
  in.Close();
  cvtest::SetReadOnly(path, true);
  EXPECT_NO_THROW(File::OpenRead(path));
  try {
    File::Create(path);
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const cv::Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
  }
  try {
    File::OpenRead(scratch.Text() + "missing.bin");
    ADD_FAILURE() << "a missing file was opened";
  } catch (const cv::Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("missing.bin"), std::string::npos);
  }
}

TEST(Win32Folders, ExistenceCreationEnumerationAndRemoval) {
  ScratchFolder scratch;
  const std::string folder = scratch.Text() + "sub";
  EXPECT_EQ(CreateFolder(folder), CreateFolderResult::kCreated);
  EXPECT_EQ(CreateFolder(folder), CreateFolderResult::kAlreadyExists);
  EXPECT_EQ(CreateFolder(scratch.Text() + "no\\such\\parent"), CreateFolderResult::kFailed);
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_FALSE(FileExists(folder));
  cvtest::WriteBytes(folder + "\\a.txt", "a");
  cvtest::WriteBytes(folder + "\\hidden.txt", "h");
  SetFileAttributesA((folder + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(FileExists(folder + "\\A.TXT"));
  std::vector<std::string> all;
  ForEachEntry(folder + "\\", kAnyEntry,
               [&](const std::string& name, unsigned) { all.push_back(name); });
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{".", "..", "a.txt", "hidden.txt"}));
  std::vector<std::string> plain;
  ForEachEntry(folder + "\\", 0, [&](const std::string& name, unsigned) { plain.push_back(name); });
  EXPECT_EQ(plain, std::vector<std::string>{"a.txt"});
  EXPECT_FALSE(RemoveFolder(folder + "\\"));
  EXPECT_TRUE(RemoveFile(folder + "\\a.txt"));
  EXPECT_TRUE(RemoveFile(folder + "\\hidden.txt"));
  EXPECT_TRUE(RemoveFolder(folder + "\\"));
}

TEST(Win32Machine, FoldersOfTheProcess) {
  const std::string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(FolderExists(temp));
  const std::string program = ProgramFolder();
  EXPECT_EQ(program.back(), '\\');
  EXPECT_TRUE(FileExists(program + "cv_unit_tests.exe")) << program;
  EXPECT_FALSE(CurrentFolder().empty());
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

// D "C:\dm\乗" under code page 936: the folder's own file goes, the sibling 乗乗x.txt, which a
// listing of "C:\dm\乗*.*" would match as well, stays.
TEST(Win32Text, DeleteFolderSparesTheSiblingOfAFolderEndingIn5C) {
  if (GetACP() != 936) GTEST_SKIP() << "乗 is two characters in code page " << GetACP();
  const std::string cheng = "\x81\x5C";
  ScratchFolder scratch;
  const std::string dm = scratch.Text() + "dm\\";
  ASSERT_EQ(CreateFolder(dm), CreateFolderResult::kCreated);
  ASSERT_EQ(CreateFolder(dm + cheng), CreateFolderResult::kCreated);
  File::Create(dm + cheng + "\\own.txt").WriteExact("own", 3);
  File::Create(dm + cheng + cheng + "x.txt").WriteExact("sibling", 7);
  cv::DeleteFolder(dm + cheng);
  EXPECT_FALSE(FolderExists(dm + cheng));
  EXPECT_TRUE(FileExists(dm + cheng + cheng + "x.txt"));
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

class RunAndWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[MAX_PATH];
    GetSystemDirectoryA(buffer, MAX_PATH);
    cmd_ = std::string(buffer) + "\\cmd.exe";
    GetCurrentDirectoryA(MAX_PATH, buffer);
    saved_ = buffer;
  }
  void TearDown() override { SetCurrentDirectoryA(saved_.c_str()); }
  std::string cmd_;
  std::string saved_;
};

TEST_F(RunAndWaitTest, GivesBackTheChildsExitCode) {
  EXPECT_EQ(RunAndWait("\"" + cmd_ + "\" /c exit 3", kShowNormal), 3);
  EXPECT_EQ(RunAndWait("\"" + cmd_ + "\" /c exit 0", kShowNormal), 0);
}

TEST_F(RunAndWaitTest, AProgramThatCannotStartGivesMinusOne) {
  EXPECT_EQ(RunAndWait("C:\\no\\such\\program.exe", kShowNormal), -1);
  EXPECT_EQ(RunAndWait("", kShowNormal), -1);
}

TEST_F(RunAndWaitTest, TheChildStartsInTheCurrentFolder) {
  ScratchFolder scratch;
  ASSERT_TRUE(SetCurrentDirectoryA(scratch.Path().string().c_str()));
  ASSERT_EQ(RunAndWait("\"" + cmd_ + "\" /c cd > where.txt", kShowNormal), 0);
  std::string where = cvtest::ReadBytes(scratch.Text() + "where.txt");
  while (!where.empty() && (where.back() == '\n' || where.back() == '\r')) where.pop_back();
  EXPECT_EQ(where, scratch.Path().string());
}

TEST_F(RunAndWaitTest, OverlongCommandLinesAndWorkingFoldersAreRefused) {
  const std::string exact = "\"" + cmd_ + "\" /c exit 4 ";
  EXPECT_EQ(RunAndWait(exact + std::string(512 - exact.size(), ' '), kShowNormal), 4);
  EXPECT_EQ(RunAndWait(exact + std::string(513 - exact.size(), ' '), kShowNormal), -1);

  // A working folder of 256 characters: made through the long-path form, entered as it stands.
  ScratchFolder scratch;
  std::string deep = scratch.Path().string();
  while (deep.size() < 256) {
    deep += "\\" + std::string(std::min<std::size_t>(40, 256 - deep.size() - 1), 'd');
    const std::wstring wide(deep.begin(), deep.end());
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + wide).c_str(), nullptr)) << deep;
  }
  ASSERT_EQ(deep.size(), 256u);
  ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str())) << GetLastError();
  EXPECT_EQ(RunAndWait("\"" + cmd_ + "\" /c exit 0", kShowNormal), -1);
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
  ASSERT_EQ(CreatePrivateFolder(folder), CreateFolderResult::kCreated);
  EXPECT_EQ(CreatePrivateFolder(folder), CreateFolderResult::kAlreadyExists);
  if (!KeepsAccessLists(scratch.Text() + "probe")) {
    GTEST_SKIP() << "this file system keeps no access lists";
  }
  const std::string dacl = DaclOf(folder);
  EXPECT_EQ(dacl == "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", TestRunsElevated()) << dacl;
}

}  // namespace
}  // namespace os
