// The readers of the package's files, over both faces' files: the launcher reads its medium
// through os::File, cvpack through os::utf8::File, and both must read the same.
#include "core/PackageReader.h"

#include <gtest/gtest.h>

#include <string>

#include "os/AnsiFace.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cv {
namespace {

using cvtest::ScratchFolder;
using cvtest::TestEntry;
using cvtest::TestPackage;
using cvtest::WriteBytes;

template <typename Face>
class PackageReaderTest : public ::testing::Test {
 protected:
  // A file of the scratch folder, written with bytes and opened for reading.
  Face Open(const std::string& name, const std::string& bytes) {
    WriteBytes(scratch_.Join(name), bytes);
    return Face::OpenRead(scratch_.Join(name));
  }

  ScratchFolder scratch_;
};

using Faces = ::testing::Types<os::File, os::utf8::File>;
TYPED_TEST_SUITE(PackageReaderTest, Faces);

TYPED_TEST(PackageReaderTest, CatalogueReaderReadsTheCountAndEveryRecordInOrder) {
  TestPackage package;
  package.entries = {{"Setup.exe", "MZ program"}, {"\xCE\xC4\xBC\xFE.txt", ""}};
  package.entries[1].name.resize(80, 'n');  // the longest name the format holds
  TypeParam file = this->Open("cat", package.Catalogue());

  CatalogueReader reader(file);
  ASSERT_EQ(reader.Size(), static_cast<std::int64_t>(package.Catalogue().size()));
  ASSERT_EQ(reader.Count(), 2);
  const TPackEntry first = reader.Next();
  EXPECT_EQ(first.Name(), "Setup.exe");
  EXPECT_EQ(first.PackedSize, static_cast<std::int32_t>(cvtest::Compress("MZ program").size()));
  EXPECT_EQ(first.Adler, cvtest::Adler32("MZ program"));
  const TPackEntry second = reader.Next();
  EXPECT_EQ(second.Name(), package.entries[1].name);
  EXPECT_EQ(second.Adler, 1u);
  EXPECT_FALSE(reader.NextFits());
}

// Records are read in blocks: the ones that straddle a block's end, and the last one, whose
// Reserved bytes are the count, must arrive whole.
TYPED_TEST(PackageReaderTest, CatalogueRecordsAcrossItsReadBlocksArriveWhole) {
  const int count = 2 * static_cast<int>(kCatalogueBlockSize / kEntryRecordSize) + 3;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    TestEntry entry{"f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 7), 'x')};
    entry.adler = static_cast<std::uint32_t>(i) * 2654435761u;
    bytes += cvtest::CatalogueRecord(entry);
  }
  bytes.resize(bytes.size() - 4);  // the last record's Reserved bytes hold the count
  bytes += cvtest::LittleEndian32(static_cast<std::uint32_t>(count));
  TypeParam file = this->Open("cat", bytes);

  CatalogueReader reader(file);
  ASSERT_EQ(reader.Count(), count);
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(reader.NextFits());
    const TPackEntry entry = reader.Next();
    ASSERT_EQ(entry.Name(), "f" + std::to_string(i));
    ASSERT_EQ(entry.Adler, static_cast<std::uint32_t>(i) * 2654435761u);
  }
  EXPECT_FALSE(reader.NextFits());
  EXPECT_THROW(reader.Next(), ReadFailure);
}

TYPED_TEST(PackageReaderTest, ACatalogueCountOfZeroReadsNothing) {
  TypeParam file = this->Open("cat", std::string(4, '\0'));
  EXPECT_EQ(CatalogueReader(file).Count(), 0);
}

// NextFits answers what Next would raise for: a record of the count that runs past the end.
TYPED_TEST(PackageReaderTest, MalformedCataloguesFailWithTheReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  TestEntry longName{"x", "data"};
  longName.nameLength = 81;
  TestEntry negative{"x", "data"};
  negative.packedSize = -5;
  const std::string good = cvtest::CatalogueRecord({"a", "b"});
  const Case cases[] = {
      {"name length 81", cvtest::CatalogueRecord(longName) + cvtest::LittleEndian32(1),
       "entry 0: name too long (81 bytes)"},
      {"negative size", good + cvtest::CatalogueRecord(negative) + cvtest::LittleEndian32(2),
       "entry 1: negative packed size (-5)"},
      {"record cut short", good.substr(0, 50) + cvtest::LittleEndian32(1), "bytes before the end"},
      {"negative count", good + good + cvtest::LittleEndian32(0xFFFFFFFFu), "bytes before the end"},
  };
  for (const Case& c : cases) {
    TypeParam file = this->Open(c.what, c.bytes);
    bool fitted = true;
    try {
      CatalogueReader reader(file);
      for (int i = 0; i < 10; ++i) {
        fitted = reader.NextFits();
        reader.Next();
      }
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos)
          << c.what << ": " << failure.what();
      EXPECT_EQ(fitted, std::string(c.expected) != "bytes before the end") << c.what;
    }
  }
}

TYPED_TEST(PackageReaderTest, ACatalogueTooShortForTheCountFailsNamingTheFile) {
  TypeParam file = this->Open("cat", "abc");
  try {
    CatalogueReader reader(file);
    ADD_FAILURE() << "a count was read from 3 bytes";
  } catch (const ReadFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("cat: too short to hold an entry count (3 bytes)"),
              std::string::npos)
        << failure.what();
  }
}

TYPED_TEST(PackageReaderTest, ReadTitleTakesTheTextUpToTheFirstZeroOrAll260Bytes) {
  struct Case {
    std::string title;
    std::string expected;
  };
  const Case cases[] = {
      {"\xB0\xB2\xD7\xB0 Demo", "\xB0\xB2\xD7\xB0 Demo"},
      {std::string(260, 'T'), std::string(260, 'T')},
      {std::string("\0abc", 4), ""},
      {std::string("ab\0cd", 5), "ab"},
  };
  int n = 0;
  for (const Case& c : cases) {
    TestPackage package;
    package.title = c.title;
    package.blockSize = 600;
    TypeParam file = this->Open("lib" + std::to_string(n++), package.BlockFile());
    EXPECT_EQ(ReadTitle(file), c.expected);
  }
}

TYPED_TEST(PackageReaderTest, ATitleCutShortIsAReadFailure) {
  TestPackage package;
  package.blockSize = 555;
  TypeParam shortFile = this->Open("short", package.BlockFile());
  EXPECT_THROW(ReadTitle(shortFile), ReadFailure);
  package.blockSize = 556;
  TypeParam exact = this->Open("exact", package.BlockFile());
  EXPECT_EQ(ReadTitle(exact), "Demo");
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// An entry's bytes come in the file's order across the payload's block boundaries, never more
// than the entry holds, and a read of the next entry goes on where the last one stopped.
TYPED_TEST(PackageReaderTest, PackedReaderHandsOutEachEntrysBytesAcrossBlocks) {
  const std::string bytes = Pattern(2 * kPayloadBlockSize + 1000);
  TypeParam payload = this->Open("payload", bytes);
  PackedReader reader;
  const std::int32_t sizes[] = {16384, static_cast<std::int32_t>(kPayloadBlockSize) - 16384 + 1,
                                static_cast<std::int32_t>(kPayloadBlockSize), 998, 1};
  std::string got;
  for (const std::int32_t size : sizes) {
    std::int32_t remaining = size;
    std::string entry;
    std::uint8_t buffer[16384];
    while (const std::int32_t n = reader.Read(payload, remaining, buffer, sizeof buffer)) {
      ASSERT_LE(n, 16384);
      entry.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(remaining, 0);
    ASSERT_EQ(entry.size(), static_cast<std::size_t>(size));
    got += entry;
  }
  ASSERT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);

  // A seek back (cvpack's workers take entries anywhere) reads from there.
  reader.Seek(payload, 5);
  std::int32_t remaining = 3;
  std::uint8_t three[8] = {};
  ASSERT_EQ(reader.Read(payload, remaining, three, sizeof three), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(three), 3), bytes.substr(5, 3));
}

TYPED_TEST(PackageReaderTest, PackedReaderFailsAnEntryThatRunsPastThePayloadNamingIt) {
  TypeParam payload = this->Open("short", "abc");
  PackedReader reader;
  std::int32_t remaining = 8;
  std::uint8_t buffer[16] = {};
  try {
    reader.Read(payload, remaining, buffer, sizeof buffer);
    ADD_FAILURE() << "a read past the end succeeded";
  } catch (const ReadFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("short: 3 of 8 bytes"), std::string::npos)
        << failure.what();
  }
}

}  // namespace
}  // namespace cv
