// An entry inflated whole (libdeflate, in one call) and streamed (zlib, as the launcher does) gives
// the same bytes, the same fault in the same words and the same oddity, for sound streams and
// broken ones alike, and for entries on either side of the cap and of the first guess at the
// room an entry needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cvpack/Unpack.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cvpack {
namespace {

// The small cap the tests read with: streams on both sides of it stay small.
constexpr std::size_t kCap = 256 << 10;

struct Outcome {
  std::string Fault, Oddity, Plain;
};

// How an entry is read: streamed, whole into the reader's own buffer, or whole into room a sink
// gives, exactly as much as is asked for (so the first guess can fall short and be retried).
enum class Way { kStreamed, kWholeOwnBuffer, kWholeSinkRoom };

Outcome Inflate(const std::string& payloadPath, std::int64_t offset, std::int32_t packedSize,
                std::uint32_t adler, Way way) {
  os::utf8::File file = os::utf8::File::OpenRead(payloadPath);
  PayloadReader reader(file, kCap);
  MediumEntry entry;
  entry.Offset = offset;
  entry.Record.PackedSize = packedSize;
  entry.Record.Adler = adler;
  Outcome outcome;
  std::vector<std::uint8_t> room;
  PlainSink sink{[&outcome](const std::uint8_t* bytes, std::size_t count) {
                   outcome.Plain.append(reinterpret_cast<const char*>(bytes), count);
                 },
                 {}};
  if (way == Way::kWholeSinkRoom) {
    sink.Room = [&room](std::size_t wanted, std::size_t& size) {
      room.assign(wanted, 0);
      size = wanted;
      return room.data();
    };
  }
  Progress progress("test", file.Size(), true);
  Finding oddity;
  outcome.Fault =
      InflateEntry(reader, file.Size(), entry, sink, progress, oddity,
                   way == Way::kStreamed ? Inflating::kStreamed : Inflating::kWholeWhereSmall)
          .Text;
  outcome.Oddity = oddity.Text;
  return outcome;
}

std::string Repeating(std::size_t size) {
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += "entry " + std::to_string(state >> 22) + (state & 0x100 ? " of the medium\n" : ", ");
  }
  text.resize(size);
  return text;
}

std::string Random(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 99;
  for (char& byte : bytes) {
    state = state * 1664525 + 1013904223;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST(UnpackWays, WholeAndStreamedEntriesAgreeOnEveryStream) {
  const std::string plain = Repeating(40000);
  const std::string stream = cvtest::Compress(plain);
  const std::uint32_t adler = cvtest::Adler32(plain);
  std::string badCheck = stream;
  badCheck[1] = static_cast<char>(badCheck[1] ^ 0x01);  // the header's check no longer divides
  std::string badTrailer = stream;
  badTrailer.back() = static_cast<char>(badTrailer.back() ^ 0x40);
  std::string corrupt = stream;
  corrupt[stream.size() / 2] = static_cast<char>(corrupt[stream.size() / 2] ^ 0x5A);
  // CMF 0x78 with the preset-dictionary flag, its check bits set so the header itself is sound.
  std::string dictionary = stream;
  dictionary[1] = static_cast<char>(0x20 + (31 - (0x78 * 256 + 0x20) % 31) % 31);
  const std::string raw = stream.substr(2, stream.size() - 6);  // no zlib header or trailer
  const std::string zeros(200000, '\0');      // fits the cap, but not the first guess
  const std::string manyZeros(600000, '\0');  // packs small, unpacks past the cap
  const std::string noise = Random(300000);   // packs past the cap

  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t packedSize;  // of bytes, from the start
    std::uint32_t adler;
    std::string plain;   // what comes out when the entry is sound
    const char* fault;   // a part of the fault, or empty when there is none
    const char* oddity;  // a part of the oddity, or empty
  };
  const auto whole = [](const std::string& bytes) {
    return static_cast<std::int32_t>(bytes.size());
  };
  const std::vector<Case> cases = {
      {"one whole stream", stream, whole(stream), adler, plain, "", ""},
      {"an empty file", cvtest::Compress(""), whole(cvtest::Compress("")), 1, "", "", ""},
      {"bytes after the stream", stream + "tail", whole(stream) + 4, adler, plain, "",
       "4 bytes follow"},
      {"a second stream after the first", stream + stream, 2 * whole(stream), adler, plain, "",
       "bytes follow"},
      {"the trailer cut off", stream, whole(stream) - 4, adler, plain, "",
       "ends before its zlib stream"},
      {"cut in the middle", stream, whole(stream) / 2, adler, "", "has the Adler-32", ""},
      {"a trailer that does not match", badTrailer, whole(badTrailer), adler, "",
       "not valid zlib data", ""},
      {"the catalogue's Adler-32 wrong", stream, whole(stream), adler ^ 1, "",
       "but the catalogue records", ""},
      {"a header whose check fails", badCheck, whole(badCheck), adler, "", "not valid zlib data",
       ""},
      {"a preset dictionary", dictionary, whole(dictionary), adler, "", "not valid zlib data", ""},
      {"raw deflate data", raw, whole(raw), adler, "", "not valid zlib data", ""},
      {"a corrupt block", corrupt, whole(corrupt), adler, "", "", ""},
      {"no stream at all", "", 0, 1, "", "", "its packed size is 0"},
      {"larger than the first guess", cvtest::Compress(zeros), whole(cvtest::Compress(zeros)),
       cvtest::Adler32(zeros), zeros, "", ""},
      {"unpacking past the cap", cvtest::Compress(manyZeros), whole(cvtest::Compress(manyZeros)),
       cvtest::Adler32(manyZeros), manyZeros, "", ""},
      {"packed past the cap", cvtest::Compress(noise), whole(cvtest::Compress(noise)),
       cvtest::Adler32(noise), noise, "", ""},
  };

  cvtest::ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entry's bytes stand between others, as in a payload.
    const std::string payload = scratch.Utf8("payload");
    cvtest::WriteBytes(payload, "lead" + c.bytes + "next entry");
    const Outcome streamed = Inflate(payload, 4, c.packedSize, c.adler, Way::kStreamed);
    if (*c.fault != '\0') {
      EXPECT_NE(streamed.Fault.find(c.fault), std::string::npos) << streamed.Fault;
    } else if (std::string(c.what) != "a corrupt block") {
      EXPECT_EQ(streamed.Fault, "");
      EXPECT_TRUE(streamed.Plain == c.plain);
    }
    if (streamed.Fault.empty()) {
      EXPECT_NE(streamed.Oddity.find(c.oddity), std::string::npos) << streamed.Oddity;
      if (*c.oddity == '\0') {
        EXPECT_EQ(streamed.Oddity, "");
      }
    }
    for (Way way : {Way::kWholeOwnBuffer, Way::kWholeSinkRoom}) {
      const Outcome other = Inflate(payload, 4, c.packedSize, c.adler, way);
      EXPECT_EQ(other.Fault, streamed.Fault);
      EXPECT_EQ(other.Oddity, streamed.Oddity);
      // A failed entry's bytes are dropped, whichever way: only a sound one's must agree.
      if (streamed.Fault.empty()) {
        EXPECT_TRUE(other.Plain == streamed.Plain);
      }
    }
  }
}

}  // namespace
}  // namespace cvpack
