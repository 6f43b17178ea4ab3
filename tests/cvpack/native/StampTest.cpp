// The resource rewriter on the launchers as built, i686 and x86-64: what it writes, what it keeps,
// and what it refuses. The command line around it (check-pe, objdump, windres, osslsigncode,
// cvpack.exe under Wine) is cli_test.py's Stamp group.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "cvpack/LauncherResources.h"
#include "cvpack/LittleEndian.h"
#include "cvpack/PeImage.h"
#include "cvpack/ResourceTree.h"
#include "support/TestFiles.h"

namespace cvpack {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The file comes in as a string, and the range constructor converts each char to an unsigned byte,
// so a char of -1 becomes 0xFF and the comparisons below work on plain byte values.
Bytes Read(const std::string& path) {
  const std::string text = cvtest::ReadBytes(path);
  return Bytes(text.begin(), text.end());
}

struct Launcher {
  const char* Arch;
  std::string Path;
};

// googletest finds this by its name and argument type when it prints a test's parameter; without
// it a failure would show the struct as raw bytes.
void PrintTo(const Launcher& launcher, std::ostream* out) {
  *out << launcher.Path;
}

// The paths are fixed when the tests are compiled. Nothing is opened here, because this runs while
// tests are being registered; whether a launcher exists is checked in SetUp.
std::vector<Launcher> Launchers() {
  return {{"i686", std::string(CV_WIN_BUILD_DIR) + "/bin/setup.exe"},
          {"x86_64", std::string(CV_WIN64_BUILD_DIR) + "/bin/setup.exe"}};
}

// A .ico of count images of the given sizes, each image its own byte pattern.
Bytes Icon(const std::vector<std::size_t>& sizes) {
  Bytes ico;
  AppendU16(ico, 0);
  AppendU16(ico, 1);
  AppendU16(ico, static_cast<std::uint32_t>(sizes.size()));
  // The images start behind the 6-byte header and one 16-byte entry per image. For sizes 300, 1200
  // and 5000 the offsets are 54, 354 and 1554, and the file is 6554 bytes long.
  std::size_t offset = 6 + 16 * sizes.size();
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    ico.push_back(static_cast<std::uint8_t>(16 * (k + 1)));  // width
    ico.push_back(static_cast<std::uint8_t>(16 * (k + 1)));  // height
    ico.push_back(0);
    ico.push_back(0);
    AppendU16(ico, 1);
    AppendU16(ico, 32);
    AppendU32(ico, static_cast<std::uint32_t>(sizes[k]));
    AppendU32(ico, static_cast<std::uint32_t>(offset));
    offset += sizes[k];
  }
  // Image k is filled with the byte 0xA0 + k, so images that were swapped or cut into each other
  // compare unequal even when their sizes agree.
  for (std::size_t k = 0; k < sizes.size(); ++k) ico.insert(ico.end(), sizes[k], 0xA0 + k);
  return ico;
}

// The profile bytes run through 0 to 250 in steps of 7 and repeat only after 251 bytes, so a block
// shifted by a page or a sector does not match itself. The names include non-ASCII text, so the
// conversion between UTF-8 and the version resource's UTF-16 is exercised in both directions.
StampChanges Changes(std::size_t profileSize, Bytes icon) {
  StampChanges changes;
  for (std::size_t k = 0; k < profileSize; ++k) changes.Profile.push_back(k * 7 % 251);
  changes.Icon = std::move(icon);
  changes.HasVersion = true;
  changes.Version.ProductName = "示例产品";
  changes.Version.CompanyName = "Example Ltd";
  changes.Version.FileDescription = "Example setup";
  changes.Version.Copyright = "© 2026 Example Ltd";
  changes.Version.Version = "4.3.2.1";
  return changes;
}

std::vector<Resource> TreeOf(const Bytes& file) {
  const PeImage image = PeImage::Parse(file, "image");
  const PeSection& rsrc = image.Sections[ResourceSectionIndex(image, "image")];
  // The tree's data entries hold addresses relative to the image, not to the section, so the
  // reader needs the section's VirtualAddress to turn them into positions in these bytes.
  return ReadResourceTree(image.SectionBytes(file, rsrc), rsrc.VirtualAddress, "image");
}

std::size_t CountOfType(const std::vector<Resource>& tree, std::uint16_t type) {
  std::size_t count = 0;
  for (const Resource& resource : tree) count += resource.Type == ResourceName::Of(type);
  return count;
}

std::uint32_t U32(const Bytes& file, std::size_t at) {
  return LittleEndianReader(file, "image").U32(at, "a field");
}

class StampTest : public ::testing::TestWithParam<Launcher> {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so a missing build gives this one
  // message. googletest makes a new fixture for each test, so original_ is read afresh and the
  // tests change only copies of it.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(GetParam().Path))
        << GetParam().Path << " is missing: build the win and win64 trees first";
    original_ = Read(GetParam().Path);
  }
  Bytes original_;
};

TEST_P(StampTest, TheChecksumIsTheLinkersOnTheLauncherAsBuilt) {
  const PeImage image = PeImage::Parse(original_, "setup.exe");
  // The checksum field cannot count towards its own value, which is why PeCheckSum is told where
  // it lies. The expected value is the one already stored in the launcher, so the algorithm is
  // measured against the linker and not against itself.
  EXPECT_EQ(PeCheckSum(original_, image.CheckSumOffset()), U32(original_, image.CheckSumOffset()));
}

TEST_P(StampTest, TheTreeReadsBackAsItWasWritten) {
  const PeImage image = PeImage::Parse(original_, "setup.exe");
  const PeSection& rsrc = image.Sections[ResourceSectionIndex(image, "setup.exe")];
  const std::vector<Resource> tree = TreeOf(original_);
  ASSERT_GE(tree.size(), 4u);  // icon images, the group, two layouts, the manifest, the version
  const Bytes written = WriteResourceTree(tree, rsrc.VirtualAddress);
  const std::vector<Resource> again = ReadResourceTree(written, rsrc.VirtualAddress, "written");
  ASSERT_EQ(again.size(), tree.size());
  for (std::size_t k = 0; k < tree.size(); ++k) {
    EXPECT_TRUE(again[k].Type == tree[k].Type && again[k].Name == tree[k].Name) << k;
    EXPECT_EQ(again[k].Language, tree[k].Language);
    EXPECT_EQ(again[k].Data, tree[k].Data);
  }
  // Writing what was read back must give the same bytes, so the writer's layout depends only on
  // the tree and the address. The launcher's own section is not compared byte for byte, only
  // through its parsed resources.
  EXPECT_EQ(WriteResourceTree(again, rsrc.VirtualAddress), written);
}

// Grown past a page of the section alignment (.reloc moves), and shrunk below the original.
TEST_P(StampTest, StampsGrownOrShrunkAndKeepsEverythingElse) {
  const PeImage before = PeImage::Parse(original_, "setup.exe");
  const std::size_t rsrcIndex = ResourceSectionIndex(before, "setup.exe");
  const PeSection& oldRsrc = before.Sections[rsrcIndex];
  const std::vector<Resource> oldTree = TreeOf(original_);
  struct Case {
    const char* Name;
    std::size_t ProfileSize;
    std::vector<std::size_t> Icons;
  };
  for (const Case& c : {Case{"grown", 40000, {300, 1200, 5000}}, Case{"shrunk", 200, {64}}}) {
    SCOPED_TRACE(c.Name);
    const StampChanges changes = Changes(c.ProfileSize, Icon(c.Icons));
    const Bytes stamped = StampLauncher(original_, changes, "setup.exe");
    const PeImage after = PeImage::Parse(stamped, "stamped");
    ASSERT_EQ(after.Sections.size(), before.Sections.size());
    const PeSection& rsrc = after.Sections[rsrcIndex];
    // The limit only tells the two rows apart, 40000 against 200. Raw sizes are rounded up to
    // FileAlignment, so the content has to change by enough to cross such a step before these
    // comparisons can hold.
    if (c.ProfileSize > 10000) {
      EXPECT_GT(rsrc.SizeOfRawData, oldRsrc.SizeOfRawData);
    } else {
      EXPECT_LT(rsrc.SizeOfRawData, oldRsrc.SizeOfRawData);
    }

    // Every byte before the resource section is the launcher's but for the header fields
    // stamping owns.
    Bytes expectHead(original_.begin(), original_.begin() + oldRsrc.PointerToRawData);
    Bytes head(stamped.begin(), stamped.begin() + oldRsrc.PointerToRawData);
    // These are the fields that follow from the new sizes: SizeOfInitializedData, SizeOfImage, the
    // checksum, the resource directory's size, the relocation directory's address, .rsrc's
    // VirtualSize and SizeOfRawData, and .reloc's VirtualAddress and PointerToRawData. They are
    // zeroed in both copies so that the rest must match exactly. .rsrc's own address and file
    // offset are not among them, so the comparison also proves that the section stays where it
    // was. A new field that stamping changes must be added here.
    for (const std::size_t owned :
         {before.OptionalHeader + 8, before.OptionalHeader + 56, before.CheckSumOffset(),
          before.DirectoryOffset(kResourceDirectory) + 4,
          before.DirectoryOffset(kRelocationDirectory), oldRsrc.HeaderOffset + 8,
          oldRsrc.HeaderOffset + 16, before.Sections.back().HeaderOffset + 12,
          before.Sections.back().HeaderOffset + 20}) {
      PutU32(expectHead, owned, 0);
      PutU32(head, owned, 0);
    }
    EXPECT_TRUE(head == expectHead);

    // .reloc follows, byte for byte, at the next aligned places; the headers say so.
    const PeSection& reloc = after.Sections.back();
    const PeSection& oldReloc = before.Sections.back();
    EXPECT_EQ(reloc.Name, ".reloc");
    EXPECT_EQ(reloc.PointerToRawData, rsrc.PointerToRawData + rsrc.SizeOfRawData);
    EXPECT_EQ(rsrc.SizeOfRawData % after.FileAlignment, 0u);
    EXPECT_EQ(reloc.VirtualAddress % after.SectionAlignment, 0u);
    EXPECT_GE(reloc.VirtualAddress, rsrc.VirtualAddress + rsrc.VirtualSize);
    // Together with the two checks above, this pins .reloc to the first aligned address at or
    // after the end of .rsrc. With an alignment of 0x1000 and an end at 0x12345, only 0x13000
    // passes: it is a multiple, not below the end, and 0x12000 is below it.
    EXPECT_LT(reloc.VirtualAddress - after.SectionAlignment,
              rsrc.VirtualAddress + rsrc.VirtualSize);
    // The file ends with .reloc's raw data: nothing is left over from a longer original, and
    // nothing is appended.
    EXPECT_EQ(stamped.size(), std::size_t{reloc.PointerToRawData} + reloc.SizeOfRawData);
    EXPECT_TRUE(after.SectionBytes(stamped, reloc) == before.SectionBytes(original_, oldReloc));
    EXPECT_EQ(after.Directories[kRelocationDirectory].Address, reloc.VirtualAddress);
    EXPECT_EQ(after.Directories[kRelocationDirectory].Size,
              before.Directories[kRelocationDirectory].Size);
    EXPECT_EQ(after.Directories[kResourceDirectory].Size, rsrc.VirtualSize);
    // SizeOfImage is held to the same rule as .reloc's address: the end of the last section
    // rounded up to the alignment, with no page to spare.
    const std::uint32_t imageSize = U32(stamped, after.OptionalHeader + 56);
    EXPECT_EQ(imageSize % after.SectionAlignment, 0u);
    EXPECT_GE(imageSize, reloc.VirtualAddress + reloc.VirtualSize);
    EXPECT_LT(imageSize - after.SectionAlignment, reloc.VirtualAddress + reloc.VirtualSize);
    // The differences are unsigned. In the shrunk case both wrap round below zero in the same way,
    // so the equality covers shrinking as well as growing.
    EXPECT_EQ(U32(stamped, after.OptionalHeader + 8) - U32(original_, before.OptionalHeader + 8),
              rsrc.SizeOfRawData - oldRsrc.SizeOfRawData);
    // The checksum covers the other header fields and the sections, so it is right only if it was
    // computed after the last of them was written.
    EXPECT_EQ(U32(stamped, after.CheckSumOffset()), PeCheckSum(stamped, after.CheckSumOffset()));

    // The resources: ours in, the old icon images out, the rest as they were.
    const std::vector<Resource> tree = TreeOf(stamped);
    // The count equals the new icon's images alone, so an old image left behind under an unused id
    // would show here.
    EXPECT_EQ(CountOfType(tree, kRtIcon), c.Icons.size());
    EXPECT_EQ(CountOfType(tree, kRtGroupIcon), 1u);
    for (const Resource& old : oldTree) {
      // These three types are replaced by the stamp and are checked on their own; whatever else
      // the launcher held must survive with its data and language.
      if (old.Type == ResourceName::Of(kRtIcon) || old.Type == ResourceName::Of(kRtGroupIcon) ||
          old.Type == ResourceName::Of(kRtVersion)) {
        continue;
      }
      const Resource* kept = FindResource(tree, old.Type, old.Name);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->Data, old.Data);
      EXPECT_EQ(kept->Language, old.Language);
    }
    const Resource* group =
        FindResource(tree, ResourceName::Of(kRtGroupIcon), ResourceName::Of("MAINICON"));
    ASSERT_NE(group, nullptr);
    const IconResources icons = ReadIconFile(changes.Icon, "icon");
    for (std::size_t k = 0; k < c.Icons.size(); ++k) {
      // A group entry is 14 bytes behind a 6-byte header and ends with the 2-byte id of its image,
      // where the .ico entry has a 4-byte file offset. For k = 1 the id is at 6 + 14 + 12 = 32.
      // Following the ids proves that each entry leads to its own image, whatever numbers the
      // stamp gave them.
      const std::uint16_t id =
          LittleEndianReader(group->Data, "group").U16(6 + 14 * k + 12, "an id");
      const Resource* image = FindResource(tree, ResourceName::Of(kRtIcon), ResourceName::Of(id));
      ASSERT_NE(image, nullptr) << "icon " << id;
      EXPECT_EQ(image->Data, icons.Images[k]);
    }

    const LauncherResources read = ReadLauncherResources(stamped, "stamped");
    EXPECT_TRUE(read.HasProfile);
    EXPECT_EQ(read.Profile, changes.Profile);
    EXPECT_TRUE(read.HasIcon);
    ASSERT_TRUE(read.HasVersion);
    EXPECT_EQ(read.Version.ProductName, "示例产品");
    EXPECT_EQ(read.Version.CompanyName, "Example Ltd");
    EXPECT_EQ(read.Version.FileDescription, "Example setup");
    EXPECT_EQ(read.Version.Copyright, "© 2026 Example Ltd");
    EXPECT_EQ(read.Version.Version, "4.3.2.1");
    EXPECT_EQ(read.FileVersion, 0x0004000300020001u);

    // The same stamp on the stamped copy changes nothing.
    EXPECT_TRUE(StampLauncher(stamped, changes, "stamped") == stamped);
  }
}

TEST_P(StampTest, WithoutIconOrVersionOnlyTheProfileChanges) {
  StampChanges changes;
  changes.Profile = {1, 2, 3};
  const Bytes stamped = StampLauncher(original_, changes, "setup.exe");
  std::vector<Resource> tree = TreeOf(stamped);
  // Taking the profile out of the stamped tree must leave the original's resources in their
  // original order, which is what lets the loop below compare them by index.
  EXPECT_EQ(RemoveResources(tree, ResourceName::Of(kRtRcData), ResourceName::Of("CVPROFILE")), 1u);
  const std::vector<Resource> oldTree = TreeOf(original_);
  ASSERT_EQ(tree.size(), oldTree.size());
  for (std::size_t k = 0; k < tree.size(); ++k) EXPECT_EQ(tree[k].Data, oldTree[k].Data);
  const LauncherResources before = ReadLauncherResources(original_, "setup.exe");
  EXPECT_FALSE(before.HasProfile);
  EXPECT_TRUE(before.HasIcon);
  EXPECT_EQ(before.Version.ProductName, "Corvane setup launcher");
  EXPECT_EQ(ReadLauncherResources(stamped, "stamped").Version.ProductName,
            "Corvane setup launcher");
}

// Each row breaks the launcher one way; stamping must refuse it with a reason, never crash.
TEST_P(StampTest, RefusesWhatItCannotStamp) {
  const PeImage image = PeImage::Parse(original_, "setup.exe");
  // The field at 0x3C of the DOS header holds the offset of the PE signature.
  const std::size_t pe = U32(original_, 0x3C);
  const PeSection& reloc = image.Sections.back();
  struct Case {
    const char* Name;
    Bytes File;
    const char* Says;
  };
  std::vector<Case> cases;
  // Each row starts from a fresh copy of the launcher, and change runs at once. The offsets used
  // in the changes come from the intact image parsed above, so they stay valid however a copy is
  // broken.
  const auto with = [&](const char* name, const char* says, auto change) {
    Bytes file = original_;
    change(file);
    cases.push_back({name, std::move(file), says});
  };
  with("no MZ", "no MZ header", [](Bytes& f) { f[0] = 'X'; });
  with("e_lfanew past the end", "runs past the end", [](Bytes& f) { PutU32(f, 0x3C, 0x7FFFFFF0); });
  with("no PE signature", "no PE header", [&](Bytes& f) { f[pe] = 'X'; });
  // The certificate directory holds a file offset, not an image address, so the end of the file
  // with a size of 8 is enough to mark the launcher as signed. Stamping changes bytes that a
  // signature covers.
  with("signed", "stamp before signing", [&](Bytes& f) {
    PutU32(f, image.DirectoryOffset(kCertificateDirectory), static_cast<std::uint32_t>(f.size()));
    PutU32(f, image.DirectoryOffset(kCertificateDirectory) + 4, 8);
  });
  with("overlay", "after its last section", [](Bytes& f) { f.insert(f.end(), 512, 0x55); });
  // The name is the section header's first field, so this turns .reloc into .xeloc.
  with("a section after .reloc", "followed by sections other than .reloc",
       [&](Bytes& f) { f[reloc.HeaderOffset + 1] = 'x'; });
  with("a directory into .reloc", "points into the sections", [&](Bytes& f) {
    // .reloc may move when .rsrc changes size, and of the directories only the relocation one is
    // moved with it; a debug directory pointing in there would keep the old address.
    PutU32(f, image.DirectoryOffset(6), reloc.VirtualAddress);  // the debug directory
    PutU32(f, image.DirectoryOffset(6) + 4, 28);
  });
  with("truncated in the section headers", "runs past the end",
       [&](Bytes& f) { f.resize(image.Sections[1].HeaderOffset + 10); });
  with("truncated in .rsrc", "runs past the end of the file", [&](Bytes& f) {
    f.resize(image.Sections[image.Sections.size() - 2].PointerToRawData + 100);
  });
  // Found by the fuzz target: a .rsrc over the headers would have been written over them.
  with("the resource section over the headers", "overlaps its headers", [&](Bytes& f) {
    // Offset 20 of a section header is PointerToRawData; zero puts the section's bytes at the
    // start of the file.
    PutU32(f, image.Sections[image.Sections.size() - 2].HeaderOffset + 20, 0);
  });
  with("a section after the resource section in the file", "lies in the file after", [&](Bytes& f) {
    // Both fields are set so that the section still lies within the file, in its last 512 bytes.
    // That way the row reaches the check on the order of sections and not the one for running past
    // the end.
    PutU32(f, image.Sections[0].HeaderOffset + 20, static_cast<std::uint32_t>(f.size() - 512));
    PutU32(f, image.Sections[0].HeaderOffset + 16, 512);
  });
  with("resource directory elsewhere", "not at the start of a section",
       [&](Bytes& f) { PutU32(f, image.DirectoryOffset(kResourceDirectory), 0x1010); });
  // ADD_FAILURE lets the remaining rows run where FAIL would leave the test. The message must also
  // begin with the name passed in, so that the user sees which file was refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      StampLauncher(c.File, Changes(10, {}), "setup.exe");
      ADD_FAILURE() << "stamped";
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.Says), std::string::npos) << failure.what();
      EXPECT_EQ(std::string(failure.what()).find("setup.exe"), 0u) << failure.what();
    }
  }
  // Cut anywhere short of its end, some section runs past the end: refused. Reading a cut
  // launcher back either works or raises, and neither reads out of bounds (ASan watches).
  for (std::size_t size = 0; size < original_.size(); size += 4093) {
    const Bytes cut(original_.begin(), original_.begin() + size);
    EXPECT_THROW(StampLauncher(cut, Changes(10, {}), "setup.exe"), cv::Failure) << size;
    try {
      ReadLauncherResources(cut, "setup.exe");
    } catch (const cv::Failure&) {
    }
  }
}

// Each row has one thing wrong: the icon rows carry a good version and the version rows a good
// icon, so the expected message can come only from the intended check.
TEST_P(StampTest, RefusesAMalformedIconOrVersion) {
  const Bytes good = Icon({100});
  struct Case {
    const char* Name;
    Bytes IconFile;
    const char* Version;
    const char* Says;
  };
  Bytes noImages = good;
  PutU16(noImages, 4, 0);
  Bytes shortImage = good;
  // Offset 6 + 8 is the size field of the first entry. It now claims 5000 bytes from offset 22, in
  // a file of 6 + 16 + 100 = 122 bytes.
  PutU32(shortImage, 6 + 8, 5000);
  Bytes cursor = good;
  // The header's second field is the type: 1 for icons, 2 for cursors.
  PutU16(cursor, 2, 2);
  const Case cases[] = {
      {"a cursor file", cursor, "1.0.0", "is not an icon file"},
      {"no images", noImages, "1.0.0", "holds no image"},
      {"an image past the end", shortImage, "1.0.0", "runs past the end"},
      {"two numbers", good, "1.2", "is not 1.2.3 or 1.2.3.4"},
      {"five numbers", good, "1.2.3.4.5", "is not 1.2.3 or 1.2.3.4"},
      {"a letter", good, "1.2.x", "is not 1.2.3 or 1.2.3.4"},
      {"above 65535", good, "1.65536.0", "is not 1.2.3 or 1.2.3.4"},
      {"an empty part", good, "1..3", "is not 1.2.3 or 1.2.3.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StampChanges changes = Changes(10, c.IconFile);
    changes.IconName = "my.ico";
    changes.Version.Version = c.Version;
    try {
      StampLauncher(original_, changes, "setup.exe");
      ADD_FAILURE() << "stamped";
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.Says), std::string::npos) << failure.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, StampTest, ::testing::ValuesIn(Launchers()),
                         [](const ::testing::TestParamInfo<Launcher>& info) {
                           // googletest allows only letters, digits and underscores in these names
                           // and wants them unique, so the name is taken from Arch; a path would
                           // be rejected.
                           return std::string(info.param.Arch);
                         });

}  // namespace
}  // namespace cvpack
