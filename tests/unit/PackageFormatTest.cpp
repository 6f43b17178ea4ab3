/*
 * Checks both readers of a package's metadata against files built on the spot. CatalogueReader
 * takes its count from the file's last four bytes and then hands out fixed-size records in order;
 * ReadTitle takes one text field out of the block file. Each test writes its bytes into a scratch
 * folder of its own, opens a reader on them and compares what comes out. The failure tests also
 * pin the kind of exception or the words of its message.
 */
#include "core/PackageFormat.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cv {
namespace {

using cvtest::ScratchFolder;
using cvtest::TestEntry;
using cvtest::TestPackage;
using cvtest::WriteBytes;

TEST(CatalogueReader, ReadsTheCountAndEveryRecordInOrder) {
  ScratchFolder scratch;
  TestPackage package;
  package.entries = {{"Setup.exe", "MZ program"}, {"\xCE\xC4\xBC\xFE.txt", ""}};
  package.entries[1].name.resize(80, 'n');  // the longest name the format holds
  WriteBytes(scratch.Join("cat"), package.Catalogue());

  CatalogueReader reader(scratch.Join("cat"));
  ASSERT_EQ(reader.Count(), 2);
  const TPackEntry first = reader.Next();
  EXPECT_EQ(first.Name(), "Setup.exe");
  // The size is that of the compressed stream, while the checksum is taken over the plain data.
  EXPECT_EQ(first.PackedSize, static_cast<std::int32_t>(cvtest::Compress("MZ program").size()));
  EXPECT_EQ(first.Adler, cvtest::Adler32("MZ program"));
  const TPackEntry second = reader.Next();
  EXPECT_EQ(second.Name(), package.entries[1].name);
  // The second entry has no data, and the Adler-32 of no bytes is 1, its starting value.
  EXPECT_EQ(second.Adler, 1u);
}

// Records are read in blocks: the ones that straddle a block's end, and the last one, whose
// Reserved bytes are the count, must arrive whole.
TEST(CatalogueReader, RecordsAcrossItsReadBlocksArriveWhole) {
  ScratchFolder scratch;
  // The division drops less than one record per block, so the three extra records carry the file
  // more than a whole record past two blocks.
  const int count = 2 * static_cast<int>(kCatalogueBlockSize / kEntryRecordSize) + 3;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    TestEntry entry{"f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 7), 'x')};
    // The product wraps modulo 2^32 and the factor is odd, so no two records share a value: one
    // that is skipped, repeated or torn shows up.
    entry.adler = static_cast<std::uint32_t>(i) * 2654435761u;
    bytes += cvtest::CatalogueRecord(entry);
  }
  bytes.resize(bytes.size() - 4);  // the last record's Reserved bytes hold the count
  bytes += cvtest::LittleEndian32(static_cast<std::uint32_t>(count));
  WriteBytes(scratch.Join("cat"), bytes);

  CatalogueReader reader(scratch.Join("cat"));
  ASSERT_EQ(reader.Count(), count);
  for (int i = 0; i < count; ++i) {
    const TPackEntry entry = reader.Next();
    ASSERT_EQ(entry.Name(), "f" + std::to_string(i));
    ASSERT_EQ(entry.Adler, static_cast<std::uint32_t>(i) * 2654435761u);
  }
  // The count bounds the reading: a call after the last record throws.
  EXPECT_THROW(reader.Next(), ReadFailure);
}

TEST(CatalogueReader, ACountOfZeroReadsNothing) {
  ScratchFolder scratch;
  WriteBytes(scratch.Join("cat"), std::string(4, '\0'));
  EXPECT_EQ(CatalogueReader(scratch.Join("cat")).Count(), 0);
}

TEST(CatalogueReader, MalformedCataloguesFailWithTheReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  TestEntry longName{"x", "data"};
  // The stored length byte is set apart from the real name, one past the 80 bytes a name may have.
  longName.nameLength = 81;
  TestEntry negative{"x", "data"};
  negative.packedSize = -5;
  const std::string good = cvtest::CatalogueRecord({"a", "b"});
  // The record cut short has 50 bytes where 93 are needed. The count 0xFFFFFFFF is -1 when read as
  // signed, and must end in the same short-read message, not pass as an empty catalogue.
  const Case cases[] = {
      {"name length 81", cvtest::CatalogueRecord(longName) + cvtest::LittleEndian32(1),
       "entry 0: name too long (81 bytes)"},
      {"negative size", good + cvtest::CatalogueRecord(negative) + cvtest::LittleEndian32(2),
       "entry 1: negative packed size (-5)"},
      {"record cut short", good.substr(0, 50) + cvtest::LittleEndian32(1), "bytes before the end"},
      {"negative count", good + good + cvtest::LittleEndian32(0xFFFFFFFFu), "bytes before the end"},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    WriteBytes(scratch.Join("cat"), c.bytes);
    try {
      CatalogueReader reader(scratch.Join("cat"));
      // Ten calls are more than any row has records for. Count() could not bound the loop, since a
      // negative one would end it before the first read.
      for (int i = 0; i < 10; ++i) reader.Next();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos)
          << c.what << ": " << failure.what();
    }
  }
}

TEST(CatalogueReader, AFileTooShortForTheCountFails) {
  ScratchFolder scratch;
  WriteBytes(scratch.Join("cat"), "abc");
  // Three bytes cannot hold the four-byte count.
  EXPECT_THROW(CatalogueReader{scratch.Join("cat")}, ReadFailure);
  EXPECT_THROW(CatalogueReader{scratch.Join("missing")}, Failure);
}

TEST(ReadTitle, TakesTheTextUpToTheFirstZeroOrAll260Bytes) {
  struct Case {
    std::string title;
    std::string expected;
  };
  // Titles that hold a zero are given with their length, because a plain literal would be cut at
  // it.
  const Case cases[] = {
      {"\xB0\xB2\xD7\xB0 Demo", "\xB0\xB2\xD7\xB0 Demo"},
      {std::string(260, 'T'), std::string(260, 'T')},
      {std::string("\0abc", 4), ""},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    TestPackage package;
    package.title = c.title;
    package.blockSize = 600;
    // The title field ends at byte 556, so a file of 600 has bytes behind it that a full title
    // must not run into.
    WriteBytes(scratch.Join("lib"), package.BlockFile());
    EXPECT_EQ(ReadTitle(scratch.Join("lib")), c.expected);
  }
}

TEST(ReadTitle, AShortBlockFileIsAReadFailureAndAMissingOneIsNot) {
  ScratchFolder scratch;
  TestPackage package;
  package.blockSize = 555;
  // The field takes 260 bytes from offset 296, so 555 bytes leave it one short. That fails even
  // though the title itself ends much earlier.
  WriteBytes(scratch.Join("short"), package.BlockFile());
  EXPECT_THROW(ReadTitle(scratch.Join("short")), ReadFailure);
  package.blockSize = 556;
  WriteBytes(scratch.Join("exact"), package.BlockFile());
  EXPECT_EQ(ReadTitle(scratch.Join("exact")), "Demo");
  // ReadFailure is caught first, so that the narrower kind is not taken for the general one.
  try {
    ReadTitle(scratch.Join("missing"));
    ADD_FAILURE() << "a missing block file was read";
  } catch (const ReadFailure&) {
    ADD_FAILURE() << "a missing block file is not a short read";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("missing"), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace cv
