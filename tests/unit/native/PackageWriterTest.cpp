// The package writer, read back with plain zlib calls and byte offsets, and against the test
// package builder (support/TestPackage), which encodes records on its own.
#include "packwriter/PackageWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "core/PackageReader.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cv {
namespace {

// Seeded, so a failure repeats; half text, half noise, so deflate has work of both kinds.
std::string SampleData(std::size_t size, unsigned seed = 1) {
  // A given size and seed yield the same bytes on each run. The 4096-byte blocks alternate,
  // starting with text, so a sample of up to 4096 bytes holds no noise and bytes 4096 to 8191 are
  // the first noisy ones.
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = (i / 4096) % 2 ? static_cast<char>(random()) : "install setup files "[i % 20];
  }
  return data;
}

// The source keeps a reference to data, so the string must outlive it. The position sits behind a
// shared pointer, so copies of the source go on from one common place instead of each starting
// again.
ByteSource SourceOf(const std::string& data, std::size_t step) {
  auto taken = std::make_shared<std::size_t>(0);
  return [&data, step, taken](std::uint8_t* buffer, std::size_t size) {
    // At most step bytes go out per call, however large the buffer: ten bytes with a step of 7
    // come as 7, 3 and then 0, which marks the end.
    const std::size_t n = std::min({size, step, data.size() - *taken});
    std::memcpy(buffer, data.data() + *taken, n);
    *taken += n;
    return n;
  };
}

struct Deflated {
  DeflateResult result;
  std::string stream;
};

// With the default step only the buffer's size and the bytes left bound each read.
Deflated Deflate(const std::string& data, int level, std::size_t step = SIZE_MAX) {
  Deflated out;
  out.result = DeflateStream(
      SourceOf(data, step),
      [&](const std::uint8_t* bytes, std::size_t count) {
        out.stream.append(reinterpret_cast<const char*>(bytes), count);
      },
      level);
  return out;
}

// zlib's one-call inflater checks the header and the trailer, and takes nothing after the end.
std::string Inflate(const std::string& stream, std::size_t plainSize) {
  // The spare byte gives zlib a real buffer even for empty data, and lets a stream that inflates
  // one byte too long show up as a wrong size.
  std::string plain(plainSize + 1, '\0');
  uLongf size = static_cast<uLongf>(plain.size());
  // It goes in as the number of bytes offered and comes back as the number consumed, which is how
  // surplus bytes after the trailer are noticed.
  uLong used = static_cast<uLong>(stream.size());
  const int rc = uncompress2(reinterpret_cast<Bytef*>(&plain[0]), &size,
                             reinterpret_cast<const Bytef*>(stream.data()), &used);
  EXPECT_EQ(rc, Z_OK);
  EXPECT_EQ(used, stream.size()) << "bytes after the stream's end";
  plain.resize(size);
  return plain;
}

TEST(DeflateStream, RoundTripsThroughPlainZlib) {
  for (const int level : {0, 1, 9}) {
    // Empty input, a single byte, and sizes on and next to 16384 and 65536, where buffered code
    // tends to slip; the last is 3 MiB, which needs many rounds.
    for (const std::size_t size : {0u, 1u, 16383u, 16384u, 65536u, 65537u, 3u << 20}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(size) + " bytes");
      const std::string data = SampleData(size);
      const Deflated deflated = Deflate(data, level);
      EXPECT_EQ(Inflate(deflated.stream, size), data);
      EXPECT_EQ(deflated.result.PlainSize, static_cast<std::int64_t>(size));
      EXPECT_EQ(deflated.result.PackedSize, static_cast<std::int64_t>(deflated.stream.size()));
      EXPECT_EQ(deflated.result.Adler, cvtest::Adler32(data));
    }
  }
}

TEST(DeflateStream, SameStreamHoweverTheSourceSplitsItsInput) {
  const std::string data = SampleData(300000, 7);
  // Level 0 is the sensitive case: zlib lays out stored blocks by the input it has at hand, so
  // short reads passed straight on could change the stream.
  for (const int level : {0, 9}) {
    const std::string whole = Deflate(data, level).stream;
    for (const std::size_t step : {1u, 7u, 16384u, 100000u}) {
      EXPECT_EQ(Deflate(data, level, step).stream, whole) << "level " << level << ", step " << step;
    }
  }
}

TEST(DeflateStream, RefusesMoreInputThanTheLimitAndBadLevels) {
  const std::string data = SampleData(101);
  const auto sink = [](const std::uint8_t*, std::size_t) {};
  // Exactly 100 bytes still pass. The temporary substring lives to the end of this full
  // expression, which is long enough for the source that refers to it.
  EXPECT_EQ(DeflateStream(SourceOf(data.substr(0, 100), SIZE_MAX), sink, 9, 100).PlainSize, 100);
  try {
    DeflateStream(SourceOf(data, SIZE_MAX), sink, 9, 100);
    FAIL() << "101 bytes passed a limit of 100";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("more than 100 bytes"), std::string::npos);
  }
  // zlib itself takes -1 as its default level, so that refusal has to come from DeflateStream's
  // own range check.
  for (const int level : {-1, 10}) {
    EXPECT_THROW(DeflateStream(SourceOf(data, SIZE_MAX), sink, level), Failure) << level;
  }
}

TEST(PayloadGrowth, StopsShortOfTwoGibibytes) {
  // The first argument is the payload's size so far, the second what is to be added; a sum equal
  // to the limit passes and one byte more throws.
  EXPECT_NO_THROW(CheckPayloadGrowth(0, kMaxPackSize));
  EXPECT_NO_THROW(CheckPayloadGrowth(kMaxPackSize - 10, 10));
  EXPECT_THROW(CheckPayloadGrowth(kMaxPackSize - 10, 11), Failure);
  EXPECT_THROW(CheckPayloadGrowth(1, kMaxPackSize), Failure);
  EXPECT_THROW(CheckPayloadGrowth(0, std::int64_t{1} << 31), Failure);
}

TEST(Catalogue, RecordsAndCountMatchTheIndependentEncoder) {
  // The names cover both ends of the length range, 0 and 80 bytes, and the empty entry still has a
  // stream, since zlib wraps even no data.
  const std::vector<std::pair<std::string, std::string>> items = {
      {"Setup.exe", "MZ"}, {"", ""}, {std::string(80, 'n'), SampleData(5000)}};
  std::vector<TPackEntry> entries;
  cvtest::TestPackage expected;
  for (const auto& [name, data] : items) {
    const std::string stream = cvtest::Compress(data);
    entries.push_back(
        MakeEntry(name, static_cast<std::int32_t>(stream.size()), cvtest::Adler32(data)));
    cvtest::TestEntry entry(name, data);
    entry.stream = stream;
    expected.entries.push_back(entry);
  }
  EXPECT_EQ(EncodeCatalogue(entries), expected.Catalogue());
  // With no records only the four-byte count is left, here zero.
  EXPECT_EQ(EncodeCatalogue({}), std::string(4, '\0'));

  // Fields that a valid entry never has still land where they belong.
  std::uint8_t record[kEntryRecordSize];
  // The size is negative as a signed number, so a byte order or sign slip would show: 0x81020304
  // must be stored as 04 03 02 81.
  EncodeEntry(MakeEntry("ab", static_cast<std::int32_t>(0x81020304), 0xA1B2C3D4), record);
  const std::uint8_t expectedFields[] = {0x04, 0x03, 0x02, 0x81, 0xD4, 0xC3,
                                         0xB2, 0xA1, 0,    0,    0,    0};
  // The fields start at 81, after the length byte and 80 name bytes: four of size, four of
  // Adler-32 and four zeros bring the record to 93.
  EXPECT_EQ(0, std::memcmp(record + 81, expectedFields, sizeof expectedFields));
  // The literal is split because "a" and "b" are hex digits and would otherwise be read into the
  // escape.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 3),
            "\x02"
            "ab");
}

TEST(Catalogue, NamesOverEightyBytesAreRefused) {
  EXPECT_EQ(MakeEntry(std::string(80, 'x'), 0, 1).NameLength, 80);
  EXPECT_THROW(MakeEntry(std::string(81, 'x'), 0, 1), Failure);
}

TEST(BlockFile, TitleFieldAtOffset296) {
  const std::string plain = MakeBlockFile("Title");
  ASSERT_EQ(plain.size(), 556u);
  EXPECT_EQ(plain, std::string(296, '\0') + "Title" + std::string(255, '\0'));

  // A template keeps every byte outside the field, and the field loses its old text.
  std::string blockTemplate(600, '\x5A');
  // The template holds no zero byte, so any old text left in the 260-byte field would be seen.
  const std::string copied = MakeBlockFile("T", blockTemplate);
  EXPECT_EQ(copied.substr(0, 296), blockTemplate.substr(0, 296));
  EXPECT_EQ(copied.substr(296, 260), "T" + std::string(259, '\0'));
  EXPECT_EQ(copied.substr(556), blockTemplate.substr(556));
  EXPECT_EQ(ParseTitle(reinterpret_cast<const std::uint8_t*>(copied.data()) + 296), "T");

  // A title may fill 259 bytes, since the field's last one stays zero; 260 are refused, as is a
  // template of 555 bytes, one short of the field's end at 556.
  EXPECT_EQ(MakeBlockFile(std::string(259, 't')).substr(296, 260), std::string(259, 't') + '\0');
  EXPECT_THROW(MakeBlockFile(std::string(260, 't')), Failure);
  EXPECT_THROW(MakeBlockFile("T", std::string(555, '\0')), Failure);
}

TEST(PackageWriter, WritesWhatPlainReadsGetBack) {
  cvtest::ScratchFolder folder;
  const std::vector<PackItem> items = {{"Setup.exe", "MZ program"},
                                       {"\xD6\xD0\xCE\xC4.txt", SampleData(16384)},
                                       {"empty", ""},
                                       {"big.bin", SampleData(3u << 20, 3)}};
  WritePackage(folder.Text(), items, "\xB0\xB2\xD7\xB0");

  const std::string catalogue = cvtest::ReadBytes(folder.Join("_SETUP.LST"));
  const std::string payload = cvtest::ReadBytes(folder.Join("_SETUP.z"));
  const std::string block = cvtest::ReadBytes(folder.Join("_SETUP.LIB"));
  ASSERT_EQ(catalogue.size(), 93 * items.size() + 4);
  const auto field = [&](std::size_t offset) {
    return ReadUInt32LE(reinterpret_cast<const std::uint8_t*>(catalogue.data()) + offset);
  };
  EXPECT_EQ(field(catalogue.size() - 4), items.size());
  // The catalogue stores no offsets: each stream begins where the packed sizes before it add up
  // to, and the final sum must equal the payload's size.
  std::size_t offset = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::size_t record = 93 * k;
    const std::size_t length = static_cast<unsigned char>(catalogue[record]);
    EXPECT_EQ(catalogue.substr(record + 1, length), items[k].Name);
    const std::size_t packed = field(record + 81);
    EXPECT_EQ(field(record + 85), cvtest::Adler32(items[k].Contents));
    EXPECT_EQ(Inflate(payload.substr(offset, packed), items[k].Contents.size()), items[k].Contents);
    offset += packed;
  }
  EXPECT_EQ(offset, payload.size());
  EXPECT_EQ(block, std::string(296, '\0') + "\xB0\xB2\xD7\xB0" + std::string(256, '\0'));
  os::File blockFile = os::File::OpenRead(folder.Join("_SETUP.LIB"));
  EXPECT_EQ(ReadTitle(blockFile), "\xB0\xB2\xD7\xB0");
}

TEST(PackageWriter, RawRecordsAndSurplusBytesGoInAsGiven) {
  cvtest::ScratchFolder folder;
  PackageWriter writer(folder.Text());
  TPackEntry hostile = MakeEntry("..\\evil.exe", 3, 0x12345678);
  writer.AddRaw(hostile, "abc");
  writer.AppendPayload("tail");
  writer.Finish("");
  // The size, checksum and stream are set by hand, because the raw entry's values do not belong to
  // any real data.
  cvtest::TestEntry expected("..\\evil.exe", "");
  expected.packedSize = 3;
  expected.adler = 0x12345678;
  expected.stream = "abc";
  // The count is 1, as bytes appended to the payload add no record.
  EXPECT_EQ(cvtest::ReadBytes(folder.Join("_SETUP.LST")),
            cvtest::CatalogueRecord(expected) + std::string("\x01\0\0\0", 4));
  EXPECT_EQ(cvtest::ReadBytes(folder.Join("_SETUP.z")), "abctail");
}

TEST(PackageWriter, LimitsNameTheEntry) {
  // Bytes 4096 to 8191 of a sample are its first noisy block.
  const std::string noise = SampleData(9000, 5).substr(4096, 4096);  // incompressible
  struct Row {
    PackLimits limits;
    // The first limit bounds one entry's plain size, 4096 against 4095. The second bounds the
    // payload: the noise stays at 4096 bytes or so when packed, and zlib's header, block header
    // and trailer push it over.
    const char* expected;
  } rows[] = {
      {{4095, kMaxPackSize}, "more than 4095 bytes"},
      {{kMaxPackSize, 4096}, "beyond 4096 bytes"},
  };
  for (const Row& row : rows) {
    cvtest::ScratchFolder folder;
    PackageWriter writer(folder.Text(), 9, row.limits);
    // This entry fits both limits, so the failure has to come from the second one and carry its
    // name.
    writer.Add("small", "x");
    try {
      writer.Add("noise.bin", noise);
      FAIL() << "passed: " << row.expected;
    } catch (const Failure& failure) {
      const std::string what = failure.what();
      EXPECT_NE(what.find("noise.bin"), std::string::npos) << what;
      EXPECT_NE(what.find(row.expected), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace cv
