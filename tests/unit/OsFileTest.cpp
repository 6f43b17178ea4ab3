// The one contract of what both faces do alike (os/FaceVerbs.h), run over both faces (os, the
// launcher's, and os::utf8, cvpack's) in both builds, so that a twin or a face whose verb means
// something else shows here. The two Creates once disagreed: one replaced whatever the name led
// to, the other refused any file that was there; and the UTF-8 face's POSIX twin once removed and
// replaced read-only files, which every other twin keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "os/AnsiFace.h"
#include "os/BlockReader.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using cvtest::ScratchFolder;

// Each face as a type: its File and its verbs. The paths of the tests are ASCII, which both faces
// spell alike.
struct AnsiFace {
  using File = os::File;
  using FolderEntry = os::FolderEntry;
  using EntryKind = os::EntryKind;
  static bool IsFile(const std::string& path) { return os::IsFile(path); }
  static bool IsFolder(const std::string& path) { return os::IsFolder(path); }
  static bool CreateFolder(const std::string& path) { return os::CreateFolder(path); }
  static std::vector<FolderEntry> ListFolder(const std::string& path) {
    return os::ListFolder(path);
  }
  static void MoveOver(const std::string& from, const std::string& to) { os::MoveOver(from, to); }
  static bool RemoveFile(const std::string& path) { return os::RemoveFile(path); }
  static bool RemoveFolder(const std::string& path) { return os::RemoveFolder(path); }
};

struct Utf8Face {
  using File = os::utf8::File;
  using FolderEntry = os::utf8::FolderEntry;
  using EntryKind = os::utf8::EntryKind;
  static bool IsFile(const std::string& path) { return os::utf8::IsFile(path); }
  static bool IsFolder(const std::string& path) { return os::utf8::IsFolder(path); }
  static bool CreateFolder(const std::string& path) { return os::utf8::CreateFolder(path); }
  static std::vector<FolderEntry> ListFolder(const std::string& path) {
    return os::utf8::ListFolder(path);
  }
  static void MoveOver(const std::string& from, const std::string& to) {
    os::utf8::MoveOver(from, to);
  }
  static bool RemoveFile(const std::string& path) { return os::utf8::RemoveFile(path); }
  static bool RemoveFolder(const std::string& path) { return os::utf8::RemoveFolder(path); }
};

// The launcher's face with UTF-8 names (UseUtf8Names): its verbs keep the one contract in that
// mode too, where the Win32 twin reaches the system through the wide calls.
struct AnsiFaceWithUtf8Names : AnsiFace {};

template <typename Face>
class FileContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (std::is_same_v<Face, AnsiFaceWithUtf8Names>) UseUtf8Names(true);
  }
  void TearDown() override {
    ResetForTests();
    UseUtf8Names(false);
  }
};

using Faces = ::testing::Types<AnsiFace, Utf8Face, AnsiFaceWithUtf8Names>;
TYPED_TEST_SUITE(FileContract, Faces);

// What the names of a test folder hold: each kind that the contract's rows speak of. Links only
// where the file system and the runtime make them: std::filesystem of MinGW makes none.
struct Arranged {
  ScratchFolder scratch;
  bool links = false;

  Arranged() {
    cvtest::WriteBytes(scratch.Join("plain"), "plain");
    cvtest::WriteBytes(scratch.Join("locked"), "locked");
    cvtest::SetReadOnly(scratch.Join("locked"), true);
    fs::create_directory(scratch.Join("folder"));
    cvtest::WriteBytes(scratch.Join("target"), "target");
    std::error_code error;
    fs::create_symlink(scratch.Join("target"), scratch.Join("file link"), error);
    if (!error)
      fs::create_directory_symlink(scratch.Join("folder"), scratch.Join("folder link"), error);
    if (!error) fs::create_symlink(scratch.Join("nowhere"), scratch.Join("broken link"), error);
    links = !error;
    if (!links) std::cout << "links are not made on this file system\n";
  }
  std::string operator[](const std::string& name) const { return scratch.Join(name); }
  bool Has(const std::string& name) const {
    return links || name.find("link") == std::string::npos;
  }
};

// What each name answers to: IsFile and IsFolder follow a link to what it leads to.
TYPED_TEST(FileContract, IsFileAndIsFolderTellWhatANameLeadsTo) {
  const Arranged names;
  struct Row {
    const char* name;
    bool isFile, isFolder;
  };
  for (const Row& row :
       {Row{"plain", true, false}, Row{"locked", true, false}, Row{"folder", false, true},
        Row{"missing", false, false}, Row{"file link", true, false},
        Row{"folder link", false, true}, Row{"broken link", false, false}}) {
    if (!names.Has(row.name)) continue;
    EXPECT_EQ(TypeParam::IsFile(names[row.name]), row.isFile) << row.name;
    EXPECT_EQ(TypeParam::IsFolder(names[row.name]), row.isFolder) << row.name;
  }
}

// RemoveFile takes a file or a link itself, never what a link leads to, and answers false,
// without raising, for what it leaves.
TYPED_TEST(FileContract, RemoveFileTakesAFileOrALinkAndKeepsTheRest) {
  const Arranged names;
  struct Row {
    const char* name;
    bool removed;
  };
  for (const Row& row : {Row{"plain", true}, Row{"locked", false}, Row{"folder", false},
                         Row{"missing", false}, Row{"file link", true}, Row{"broken link", true}}) {
    if (!names.Has(row.name)) continue;
    EXPECT_EQ(TypeParam::RemoveFile(names[row.name]), row.removed) << row.name;
    EXPECT_EQ(fs::symlink_status(names[row.name]).type() == fs::file_type::not_found,
              row.removed || row.name == std::string("missing"))
        << row.name;
  }
  EXPECT_EQ(cvtest::ReadBytes(names["locked"]), "locked");
  EXPECT_EQ(cvtest::ReadBytes(names["target"]), "target");
  EXPECT_TRUE(fs::is_directory(names["folder"]));
}

// MoveOver replaces a plain file or a link itself at once, and raises, naming both and leaving
// both as they were, for a read-only file, a folder, and a source that is missing.
TYPED_TEST(FileContract, MoveOverReplacesAFileOrALinkAndRefusesTheRest) {
  struct Row {
    const char* to;
    bool moves;
  };
  for (const Row& row : {Row{"plain", true}, Row{"missing", true}, Row{"file link", true},
                         Row{"locked", false}, Row{"folder", false}}) {
    SCOPED_TRACE(row.to);
    const Arranged names;
    if (!names.Has(row.to)) continue;
    cvtest::WriteBytes(names["new"], "new");
    try {
      TypeParam::MoveOver(names["new"], names[row.to]);
      EXPECT_TRUE(row.moves) << "moved over";
    } catch (const cv::Failure& failure) {
      EXPECT_FALSE(row.moves) << failure.what();
      const std::string what = failure.what();
      EXPECT_NE(what.find(names["new"]), std::string::npos) << what;
      EXPECT_NE(what.find(names[row.to]), std::string::npos) << what;
    }
    EXPECT_EQ(fs::exists(names["new"]), !row.moves);
    if (row.moves) {
      EXPECT_EQ(cvtest::ReadBytes(names[row.to]), "new");
    }
    EXPECT_EQ(cvtest::ReadBytes(names["target"]), "target");
    EXPECT_EQ(cvtest::ReadBytes(names["locked"]), "locked");
    EXPECT_TRUE(fs::is_directory(names["folder"]));
    EXPECT_THROW(TypeParam::MoveOver(names["gone"], names["plain"]), cv::Failure);
  }
}

// The tests' switch fails the move it is set to, on either face, and then lets moves go again.
TYPED_TEST(FileContract, TheSwitchFailsOneMove) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("new"), "new");
  cvtest::WriteBytes(scratch.Join("old"), "old");
  FailOneRenameForTests(0);
  EXPECT_THROW(TypeParam::MoveOver(scratch.Join("new"), scratch.Join("old")), cv::Failure);
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("old")), "old");
  TypeParam::MoveOver(scratch.Join("new"), scratch.Join("old"));
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("old")), "new");
}

// CreateFolder makes a folder once; a name that anything holds answers false and keeps what holds
// it; a folder that cannot be made for another reason raises with the system's reason.
TYPED_TEST(FileContract, CreateFolderMakesAFolderWhereTheNameIsFree) {
  const Arranged names;
  EXPECT_TRUE(TypeParam::CreateFolder(names["new"]));
  EXPECT_TRUE(fs::is_directory(names["new"]));
  for (const char* taken : {"new", "folder", "plain", "broken link"}) {
    if (!names.Has(taken)) continue;
    EXPECT_FALSE(TypeParam::CreateFolder(names[taken])) << taken;
  }
  EXPECT_EQ(cvtest::ReadBytes(names["plain"]), "plain");
  if (names.links) {
    EXPECT_FALSE(fs::exists(names["nowhere"])) << "made through the broken link";
  }
  try {
    TypeParam::CreateFolder((fs::path(names["missing"]) / "inner").string());
    ADD_FAILURE() << "made a folder in a missing one";
  } catch (const cv::Failure& failure) {
    const std::string what = failure.what();
    EXPECT_EQ(what.rfind("cannot create the folder " +
                             (fs::path(names["missing"]) / "inner").string() + ": ",
                         0),
              0u)
        << what;
    EXPECT_GT(what.size(), what.rfind(": ") + 2) << "the system's reason: " << what;
  }
}

// RemoveFolder takes an empty folder only, and answers false for the rest.
TYPED_TEST(FileContract, RemoveFolderTakesOnlyAnEmptyFolder) {
  const Arranged names;
  cvtest::WriteBytes((fs::path(names["folder"]) / "inside").string(), "x");
  fs::create_directory(names["empty"]);
  EXPECT_FALSE(TypeParam::RemoveFolder(names["folder"]));
  EXPECT_FALSE(TypeParam::RemoveFolder(names["plain"]));
  EXPECT_FALSE(TypeParam::RemoveFolder(names["missing"]));
  EXPECT_TRUE(TypeParam::RemoveFolder(names["empty"]));
  EXPECT_FALSE(fs::exists(names["empty"]));
  EXPECT_TRUE(fs::exists(names["plain"]));
}

// A listing gives every entry but "." and "..", each with its kind and size, a link as what it
// leads to; it raises for what is no folder it can read.
TYPED_TEST(FileContract, ListFolderTellsEachEntryAndRaisesForNoFolder) {
  using Kind = typename TypeParam::EntryKind;
  const Arranged names;
  std::map<std::string, typename TypeParam::FolderEntry> listed;
  for (const auto& entry : TypeParam::ListFolder(names.scratch.Path().string())) {
    listed[entry.Name] = entry;
  }
  std::vector<std::string> expected = {"folder", "locked", "plain", "target"};
  if (names.links) expected.insert(expected.end(), {"broken link", "file link", "folder link"});
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> got;
  for (const auto& [name, entry] : listed) got.push_back(name);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(listed["plain"].Kind, Kind::kFile);
  EXPECT_EQ(listed["plain"].Size, 5);
  EXPECT_EQ(listed["locked"].Kind, Kind::kFile);
  EXPECT_EQ(listed["folder"].Kind, Kind::kFolder);
  if (names.links) {
    EXPECT_EQ(listed["file link"].Kind, Kind::kFile);
    EXPECT_EQ(listed["folder link"].Kind, Kind::kFolder);
  }
  fs::create_directory(names["empty"]);
  EXPECT_TRUE(TypeParam::ListFolder(names["empty"]).empty());
  for (const char* nothing : {"missing", "plain"}) {
    try {
      TypeParam::ListFolder(names[nothing]);
      ADD_FAILURE() << "listed " << nothing;
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(names[nothing]), std::string::npos)
          << failure.what();
    }
  }
}

// What the name stands for before Create; whether Create may make the file; what the file that
// the name led to must hold afterwards.
struct CreateCase {
  const char* what;
  std::function<bool(const ScratchFolder&, const std::string& path)> arrange;  // false: not made
  bool replaces;
  const char* keptBytes;  // at "other" when the name led there, else at the name itself
  bool keptAtOther;
};

TYPED_TEST(FileContract, CreateReplacesOnlyAPlainWritableFile) {
  const CreateCase cases[] = {
      {"nothing", [](const ScratchFolder&, const std::string&) { return true; }, true, "", false},
      {"a longer plain file",
       [](const ScratchFolder&, const std::string& path) {
         cvtest::WriteBytes(path, "an older and longer content");
         return true;
       },
       true, "", false},
      {"a read-only file",
       [](const ScratchFolder&, const std::string& path) {
         cvtest::WriteBytes(path, "keep");
         cvtest::SetReadOnly(path, true);
         return true;
       },
       false, "keep", false},
      {"a second name of another file",
       [](const ScratchFolder& scratch, const std::string& path) {
         cvtest::WriteBytes(scratch.Join("other"), "keep");
         std::error_code error;
         fs::create_hard_link(scratch.Join("other"), path, error);
         return !error;
       },
       false, "keep", true},
      {"a link to another file",
       [](const ScratchFolder& scratch, const std::string& path) {
         cvtest::WriteBytes(scratch.Join("other"), "keep");
         std::error_code error;
         fs::create_symlink(scratch.Join("other"), path, error);
         return !error;
       },
       false, "keep", true},
      {"a folder",
       [](const ScratchFolder&, const std::string& path) { return fs::create_directory(path); },
       false, nullptr, false},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string path = scratch.Join("name.bin");
    if (!c.arrange(scratch, path)) {
      std::cout << "not made on this file system: " << c.what << "\n";
      continue;
    }
    if (c.replaces) {
      typename TypeParam::File file = TypeParam::File::Create(path);
      file.WriteExact("new", 3);
      file.Close();
      EXPECT_EQ(cvtest::ReadBytes(path), "new");
      continue;
    }
    try {
      TypeParam::File::Create(path);
      ADD_FAILURE() << "created over " << c.what;
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
    }
    if (c.keptBytes != nullptr) {
      EXPECT_EQ(cvtest::ReadBytes(c.keptAtOther ? scratch.Join("other") : path), c.keptBytes);
    }
  }
}

// A broken link counts as something under the name: it is never followed to make a file.
TYPED_TEST(FileContract, CreateNewTakesOnlyAFreeName) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("taken"), "keep");
  fs::create_directory(scratch.Join("folder"));
  std::vector<std::string> taken = {"taken", "folder"};
  std::error_code error;
  fs::create_symlink(scratch.Join("nowhere"), scratch.Join("dangling"), error);
  if (error) {
    std::cout << "links are not made on this file system\n";
  } else {
    taken.push_back("dangling");
  }
  for (const std::string& name : taken) {
    EXPECT_FALSE(TypeParam::File::CreateNew(scratch.Join(name)).IsOpen()) << name;
  }
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("taken")), "keep");
  EXPECT_FALSE(fs::exists(scratch.Join("nowhere")));
  typename TypeParam::File fresh = TypeParam::File::CreateNew(scratch.Join("fresh"));
  EXPECT_TRUE(fresh.IsOpen());
  EXPECT_THROW(TypeParam::File::CreateNew(scratch.Join("missing") + "/x"), cv::Failure);
  EXPECT_THROW(TypeParam::File::Create(scratch.Join("missing") + "/x"), cv::Failure);
}

// Each file made in a folder under a name of its own is new and empty, and leaves every file that
// was there as it was.
TYPED_TEST(FileContract, CreateInFolderMakesANameOfItsOwn) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("kept"), "kept");
  std::vector<std::string> made;
  for (const std::string& folder : {scratch.Path().string(), scratch.Text()}) {
    typename TypeParam::File file = TypeParam::File::CreateInFolder(folder);
    // The launcher's face gives its paths with "\" on every system.
    const std::string name = file.Path().substr(file.Path().find_last_of("\\/") + 1);
    EXPECT_EQ(file.Size(), 0);
    file.WriteExact("x", 1);
    file.Flush();
    file.Close();
    EXPECT_EQ(cvtest::ReadBytes(scratch.Join(name)), "x");
    made.push_back(name);
  }
  EXPECT_NE(made[0], made[1]);
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("kept")), "kept");
  EXPECT_THROW(TypeParam::File::CreateInFolder(scratch.Join("missing")), cv::Failure);
}

TYPED_TEST(FileContract, ReadsSeeksAndMeasures) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("data.bin");
  cvtest::WriteBytes(path, "0123456789");
  // A read-only file opens for reading, as a package on a CD does.
  cvtest::SetReadOnly(path, true);
  typename TypeParam::File in = TypeParam::File::OpenRead(path);
  EXPECT_EQ(in.Size(), 10);
  char buffer[8] = {};
  in.Seek(4);
  in.ReadExact(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "456");
  EXPECT_EQ(in.ReadSome(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(in.ReadSome(buffer, sizeof buffer), 0u);
  in.Seek(4);
  in.Skip(3);
  in.ReadExact(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "78");
  in.Skip(-5);
  in.ReadExact(buffer, 1);
  EXPECT_EQ(buffer[0], '4');
  in.Seek(8);
  EXPECT_THROW(in.ReadExact(buffer, 3), cv::ReadFailure);
  in.Close();
  EXPECT_FALSE(in.IsOpen());
}

TYPED_TEST(FileContract, OpenReadRefusesWhatIsNoFileNamingIt) {
  ScratchFolder scratch;
  fs::create_directory(scratch.Join("folder"));
  for (const std::string name : {"missing.bin", "folder"}) {
    try {
      TypeParam::File::OpenRead(scratch.Join(name));
      ADD_FAILURE() << name << " was opened";
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(scratch.Join(name)), std::string::npos)
          << failure.what();
    }
  }
}

TYPED_TEST(FileContract, OpenPlainReadOpensAFileAndRefusesTheRest) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("file"), "abc");
  EXPECT_EQ(TypeParam::File::OpenPlainRead(scratch.Join("file")).Size(), 3);
  for (const std::string& refused : {scratch.Path().string(), scratch.Join("missing")}) {
    try {
      TypeParam::File::OpenPlainRead(refused);
      ADD_FAILURE() << refused << " was opened";
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(refused), std::string::npos) << failure.what();
    }
  }
}

// The tests' write limit stands for a small disk: the bytes within it are written, the write that
// crosses it fails as a full disk does.
TYPED_TEST(FileContract, AWriteBeyondTheLimitFailsAsOnAFullDisk) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("out.bin");
  typename TypeParam::File out = TypeParam::File::Create(path);
  LimitWritesForTests(5);
  out.WriteExact("abc", 3);
  EXPECT_THROW(out.WriteExact("def", 3), cv::Failure);
  ResetForTests();
  out.WriteExact("g", 1);
  out.Close();
  EXPECT_EQ(cvtest::ReadBytes(path), "abcdeg");
}

// Seeks back and forth inside the block held and beyond it, reads that straddle a block's end and
// run into the end of the file, in one order, each against the file's own bytes.
TYPED_TEST(FileContract, ABlockReaderServesWhatTheFileHoldsWhereverItIsSought) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("data.bin");
  const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
  cvtest::WriteBytes(path, bytes);
  typename TypeParam::File file = TypeParam::File::OpenRead(path);
  BlockReader blocks(8);
  struct Step {
    std::int64_t seek;  // -1: read on from where the last read ended
    std::size_t count;
    std::size_t got;
  };
  const Step steps[] = {{-1, 3, 3}, {1, 4, 4},  {-1, 6, 6}, {8, 2, 2},    {30, 4, 4},
                        {2, 9, 9},  {34, 5, 2}, {36, 1, 0}, {16, 16, 16}, {0, 36, 36}};
  std::int64_t at = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.seek) + " " + std::to_string(step.count));
    if (step.seek >= 0) {
      blocks.Seek(file, step.seek);
      at = step.seek;
    }
    std::string buffer(step.count, '?');
    ASSERT_EQ(blocks.ReadSome(file, buffer.data(), step.count), step.got);
    EXPECT_EQ(buffer.substr(0, step.got), bytes.substr(static_cast<std::size_t>(at), step.got));
    at += static_cast<std::int64_t>(step.got);
  }
  blocks.Seek(file, 35);
  char two[2];
  EXPECT_THROW(blocks.ReadExact(file, two, 2), cv::ReadFailure);
}

// Names beyond ASCII and beyond any one code page (é of 1252, 日本 of 932 and 936, 한 of neither)
// reach the system whole through every verb of a face that spells UTF-8: the launcher's with UTF-8
// names, as much as cvpack's. Through the launcher's ANSI calls they would reach it as "?" or not
// at all under any code page.
template <typename Face>
class Utf8NameContract : public FileContract<Face> {};

using Utf8Faces = ::testing::Types<Utf8Face, AnsiFaceWithUtf8Names>;
TYPED_TEST_SUITE(Utf8NameContract, Utf8Faces);

TYPED_TEST(Utf8NameContract, NamesBeyondAnyCodePageReachTheSystemWhole) {
  const ScratchFolder scratch;
  const std::string name = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xED\x95\x9C.txt";
  const std::string moved = "\xCE\xA9 moved.txt";
  const std::string folder = scratch.Utf8("\xD0\xB4\xD0\xB8\xD1\x80");
  typename TypeParam::File file = TypeParam::File::Create(scratch.Utf8(name));
  file.WriteExact("bytes", 5);
  file.Close();
  EXPECT_TRUE(fs::exists(fs::u8path(scratch.Utf8(name))));
  EXPECT_TRUE(TypeParam::IsFile(scratch.Utf8(name)));
  std::vector<std::string> listed;
  for (const auto& entry : TypeParam::ListFolder(scratch.Utf8(""))) listed.push_back(entry.Name);
  EXPECT_EQ(listed, std::vector<std::string>{name});
  EXPECT_EQ(TypeParam::File::OpenRead(scratch.Utf8(name)).Size(), 5);

  TypeParam::MoveOver(scratch.Utf8(name), scratch.Utf8(moved));
  EXPECT_FALSE(TypeParam::IsFile(scratch.Utf8(name)));
  EXPECT_TRUE(fs::exists(fs::u8path(scratch.Utf8(moved))));
  EXPECT_FALSE(TypeParam::File::CreateNew(scratch.Utf8(moved)).IsOpen());

  EXPECT_TRUE(TypeParam::CreateFolder(folder));
  EXPECT_TRUE(TypeParam::IsFolder(folder));
  EXPECT_TRUE(fs::is_directory(fs::u8path(folder)));
  const std::string made = TypeParam::File::CreateInFolder(folder).Path();
  EXPECT_TRUE(TypeParam::IsFile(made)) << made;
  EXPECT_EQ(TypeParam::ListFolder(folder).size(), 1u);
  EXPECT_TRUE(TypeParam::RemoveFile(made));
  EXPECT_TRUE(TypeParam::RemoveFolder(folder));
  EXPECT_TRUE(TypeParam::RemoveFile(scratch.Utf8(moved)));
  EXPECT_TRUE(fs::is_empty(scratch.Path()));
}

// What only the launcher's face does, with UTF-8 names: its texts read as UTF-8, a file is known
// by its identity and a held folder removes its entries under such names, and the program's and
// the current folder come back as UTF-8.
TEST(Utf8Names, TheLaunchersOwnVerbsTakeAndGiveUtf8) {
  UseUtf8Names(true);
  struct Off {
    ~Off() { UseUtf8Names(false); }
  } off;
  const std::string ri = "\xE6\x97\xA5";  // 日, three bytes
  EXPECT_EQ(CharacterSize(ri + "\\", 0), 3u);
  EXPECT_EQ(FindLastBackslash("a\\" + ri + "\\b"), 5u);
  std::u32string characters;
  EXPECT_TRUE(DecodeText(ri + "x", characters));
  EXPECT_EQ(characters, U"\u65E5x");
  EXPECT_FALSE(DecodeText("\x87\x5C", characters));  // 嘰 of code page 936 is no UTF-8
  EXPECT_EQ(AnsiToUtf8(ri + "\xFF"), ri + "?");

  const ScratchFolder scratch;
  const std::string folder = scratch.Utf8Folder(ri + " \xED\x95\x9C");
  const std::string name = "caf\xC3\xA9.txt";
  std::ofstream(fs::u8path(folder + "/" + name), std::ios::binary) << "c";
  const std::optional<FileIdentity> identity = IdentifyFile(folder + "\\" + name);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(IdentifyFile(folder + "\\" + "CAF\xC3\xA9.TXT"), identity);
  EXPECT_FALSE(IdentifyFile(folder + "\\" + "cafe.txt").has_value());
  EXPECT_FALSE(IsLink(folder));
  EXPECT_TRUE(IsFolder(FullPath(folder))) << FullPath(folder);
  FolderHold hold = FolderHold::Open(folder);
  EXPECT_TRUE(hold.RemoveEntry(name));
  hold.Release();
  EXPECT_TRUE(RemoveFolder(folder));
  EXPECT_FALSE(fs::exists(fs::u8path(folder)));

  const std::string program = ProgramFolder() + ProgramFileName();
  EXPECT_TRUE(IsFile(program)) << program;
  EXPECT_TRUE(IsFolder(CurrentFolder())) << CurrentFolder();
  EXPECT_TRUE(IsFolder(TempFolder())) << TempFolder();
}

// Texts of a code page as UTF-8, refused where the bytes are no text there.
TEST(Utf8Names, CodePagesConvertToUtf8AndRefuseWhatTheyDoNotDefine) {
  struct Row {
    std::uint32_t codePage;
    std::string bytes;
    bool converts;
    std::string utf8;
  };
  const Row rows[] = {
      {1252, "caf\xE9 r\xE9sum\xE9", true, "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9"},
      {932, "\x93\xFA\x96\x7B.txt", true, "\xE6\x97\xA5\xE6\x9C\xAC.txt"},  // 日本
      {936, "\x87\x5C.dat", true, "\xE5\x98\xB0.dat"},                      // 嘰
      {936, "\x81", false, ""},      // a lead byte without its second byte
      {932, "\x82\x20", false, ""},  // a lead byte with no character of that pair
      {1252, "", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.codePage);
    std::string utf8 = "left over";
    EXPECT_EQ(CodePageToUtf8(row.bytes, row.codePage, utf8), row.converts) << row.bytes;
    if (row.converts) {
      EXPECT_EQ(utf8, row.utf8);
    }
  }
}

// A launcher that carries its package reads each of its three files as a slice of its own file:
// offsets, sizes and the end are the slice's, through a block reader too, and a moved file keeps
// its slice.
TYPED_TEST(FileContract, ASliceIsReadAsAFileOfItsOwn) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("setup.exe");
  cvtest::WriteBytes(path, "0123456789abcdefghij");
  typename TypeParam::File whole = TypeParam::File::OpenRead(path);
  whole.LimitToSlice(5, 10, "setup.exe (_SETUP.z)");
  typename TypeParam::File in = std::move(whole);
  EXPECT_EQ(in.Size(), 10);
  EXPECT_EQ(in.Path(), "setup.exe (_SETUP.z)");
  char buffer[16] = {};
  EXPECT_EQ(in.ReadSome(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "567");
  in.Seek(2);
  in.ReadExact(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(in.ReadSome(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  EXPECT_EQ(in.ReadSome(buffer, sizeof buffer), 0u);
  in.Skip(-4);
  in.ReadExact(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  in.Seek(8);
  try {
    in.ReadExact(buffer, 3);
    ADD_FAILURE() << "read past the slice";
  } catch (const cv::ReadFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("setup.exe (_SETUP.z): 2 of 3 bytes"),
              std::string::npos)
        << failure.what();
  }

  BlockReader blocks(4);
  blocks.Seek(in, 7);
  EXPECT_EQ(blocks.ReadSome(in, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "cde");
  blocks.Seek(in, 0);
  EXPECT_EQ(blocks.ReadSome(in, buffer, sizeof buffer), 10u);
  EXPECT_EQ(std::string(buffer, 10), "56789abcde");
}

}  // namespace
}  // namespace os
