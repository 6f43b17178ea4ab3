// An entry inflated whole (libdeflate, in one call) and streamed (zlib, as the launcher does) gives
// the same bytes, the same fault in the same words and the same oddity, for sound streams and
// broken ones alike, and for entries on either side of the cap and of the first guess at the
// room an entry needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
  int Takes = 0;  // the sink's calls: a whole entry is handed over in one
};

// How an entry is read: streamed, streamed into pieces a sink gives, whole into the reader's own
// buffer, or whole into room a sink gives, exactly as much as is asked for (so the first guess can
// fall short and be retried).
// The shared larger buffers take what is past the cap.
enum class Way { kStreamed, kStreamedSinkPieces, kWholeOwnBuffer, kWholeSinkRoom, kWholeShared };

Outcome Inflate(const std::string& payloadPath, std::int64_t offset, std::int32_t packedSize,
                std::uint32_t adler, Way way) {
  os::utf8::File file = os::utf8::File::OpenRead(payloadPath);
  PayloadReader reader(file, kCap);
  SharedWhole larger;
  if (way == Way::kWholeShared) reader.Larger = &larger;
  MediumEntry entry;
  entry.Offset = offset;
  entry.Record.PackedSize = packedSize;
  entry.Record.Adler = adler;
  Outcome outcome;
  std::vector<std::uint8_t> room;
  // Each piece somewhere new, so that a piece taken from anywhere else shows.
  std::vector<std::vector<std::uint8_t>> pieces;
  PlainSink sink{[&](const std::uint8_t* bytes, std::size_t count) {
                   if (way == Way::kStreamedSinkPieces) {
                     EXPECT_TRUE(!pieces.empty() && bytes == pieces.back().data() &&
                                 count <= pieces.back().size());
                   }
                   outcome.Plain.append(reinterpret_cast<const char*>(bytes), count);
                   ++outcome.Takes;
                 },
                 {},
                 {}};
  if (way == Way::kStreamedSinkPieces) {
    sink.Piece = [&pieces](std::size_t size) {
      pieces.emplace_back(size, 0xA5);
      return pieces.back().data();
    };
  }
  if (way == Way::kWholeSinkRoom) {
    sink.Room = [&room](std::size_t wanted, std::size_t& size) {
      room.assign(wanted, 0);
      size = wanted;
      return room.data();
    };
  }
  Progress progress("test", file.Size(), true);
  Finding oddity;
  outcome.Fault = InflateEntry(reader, file.Size(), entry, sink, progress, oddity,
                               way == Way::kStreamed || way == Way::kStreamedSinkPieces
                                   ? Inflating::kStreamed
                                   : Inflating::kWholeWhereSmall)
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
    for (Way way :
         {Way::kStreamedSinkPieces, Way::kWholeOwnBuffer, Way::kWholeSinkRoom, Way::kWholeShared}) {
      const Outcome other = Inflate(payload, 4, c.packedSize, c.adler, way);
      EXPECT_EQ(other.Fault, streamed.Fault);
      EXPECT_EQ(other.Oddity, streamed.Oddity);
      // A failed entry's bytes are dropped, whichever way: only a sound one's must agree.
      if (streamed.Fault.empty()) {
        EXPECT_TRUE(other.Plain == streamed.Plain);
      }
    }
    // Past the cap and sound: the shared buffers take it whole, where the reader's own stream it.
    if (std::string(c.what) == "packed past the cap") {
      EXPECT_GT(Inflate(payload, 4, c.packedSize, c.adler, Way::kWholeOwnBuffer).Takes, 1);
      EXPECT_EQ(Inflate(payload, 4, c.packedSize, c.adler, Way::kWholeShared).Takes, 1);
    }
  }
}

// Deflate streams written bit by bit, for the codes no compressor writes.
class BitWriter {
 public:
  // A header field or extra bits: the low bit first.
  void Field(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // A Huffman codeword: its high bit first.
  void Codeword(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  // A stored block of these bytes, not the last.
  void Stored(const std::string& bytes) {
    Field(0, 1);
    Field(0, 2);
    if (used_ != 0) used_ = 8;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t word : {size, ~size & 0xFFFF}) {
      bytes_ += static_cast<char>(word & 0xFF);
      bytes_ += static_cast<char>(word >> 8 & 0xFF);
    }
    bytes_ += bytes;
  }
  // The whole zlib stream, whose trailer is plain's Adler-32; cinfo is the window's size, 7 for
  // 32 KiB.
  std::string Zlib(const std::string& plain, int cinfo = 7) const {
    const int cmf = cinfo << 4 | 8;
    const int flg = (31 - cmf * 256 % 31) % 31;
    const std::uint32_t adler = cvtest::Adler32(plain);
    std::string stream{static_cast<char>(cmf), static_cast<char>(flg)};
    stream += bytes_;
    for (int shift : {24, 16, 8, 0}) stream += static_cast<char>(adler >> shift & 0xFF);
    return stream;
  }

 private:
  void Bit(std::uint32_t bit) {
    if (used_ == 0 || used_ == 8) {
      bytes_ += '\0';
      used_ = 0;
    }
    bytes_.back() = static_cast<char>(bytes_.back() | bit << used_);
    ++used_;
  }
  std::string bytes_;
  int used_ = 0;  // bits of the last byte in use
};

// The canonical codewords of a code given by its lengths.
std::vector<std::uint32_t> Codewords(const std::vector<int>& lengths) {
  std::vector<std::uint32_t> count(16, 0), next(16, 0);
  for (int length : lengths) {
    if (length != 0) ++count[static_cast<std::size_t>(length)];
  }
  for (std::size_t length = 1, code = 0; length < 16; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = static_cast<std::uint32_t>(code);
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = next[static_cast<std::size_t>(lengths[symbol])]++;
  }
  return codes;
}

// The fixed code's codeword of a literal/length symbol.
void FixedSymbol(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.Codeword(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.Codeword(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits.Codeword(symbol - 256, 7);
  } else {
    bits.Codeword(0xC0 + symbol - 280, 8);
  }
}

// A block of the fixed code, the last: a match of length 3 at a distance written as the distance
// symbol and its extra bits.
void FixedMatch(BitWriter& bits, int lengthSymbol, int distanceSymbol, std::uint32_t extra,
                int extraBits) {
  bits.Field(1, 1);
  bits.Field(1, 2);
  FixedSymbol(bits, lengthSymbol);
  bits.Codeword(static_cast<std::uint32_t>(distanceSymbol), 5);
  bits.Field(extra, extraBits);
  FixedSymbol(bits, 256);
}

// A dynamic block, the last, coding 'a' (97), the end of the block (256) and a match of length 3
// (257) in a code of literalCodes symbols, and distance symbol 0 in one of distanceCodes, as
// lengths says; then data: 'a', 'm' for a match at distance 1 (its distance codeword 0, or 1 for
// '1'), 'e' for the end of the block, 'x' for the one bit 1 where a literal/length codeword
// goes. overrun repeats the last zeros past the last length.
void DynamicBlock(BitWriter& bits, int literalCodes, int distanceCodes,
                  const std::vector<std::pair<int, int>>& lengths, const std::string& data,
                  int overrun = 0) {
  std::vector<int> all(static_cast<std::size_t>(literalCodes + distanceCodes), 0);
  for (const auto& [symbol, length] : lengths) all[static_cast<std::size_t>(symbol)] = length;
  bits.Field(1, 1);
  bits.Field(2, 2);
  bits.Field(static_cast<std::uint32_t>(literalCodes - 257), 5);
  bits.Field(static_cast<std::uint32_t>(distanceCodes - 1), 5);
  bits.Field(19 - 4, 4);
  // The code-length code: eight symbols of 3 bits, a complete code.
  std::vector<int> precode(19, 0);
  for (int symbol : {0, 1, 2, 3, 4, 5, 17, 18}) precode[static_cast<std::size_t>(symbol)] = 3;
  for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) {
    bits.Field(static_cast<std::uint32_t>(precode[static_cast<std::size_t>(symbol)]), 3);
  }
  const std::vector<std::uint32_t> precodes = Codewords(precode);
  for (std::size_t i = 0; i < all.size();) {
    std::size_t zeros = 0;
    while (i + zeros < all.size() && all[i + zeros] == 0) ++zeros;
    if (zeros < 3) {
      bits.Codeword(precodes[static_cast<std::size_t>(all[i])], 3);
      ++i;
      continue;
    }
    const std::size_t run =
        std::min<std::size_t>(138, zeros + (i + zeros == all.size() ? overrun : 0));
    if (run <= 10) {
      bits.Codeword(precodes[17], 3);
      bits.Field(static_cast<std::uint32_t>(run - 3), 3);
    } else {
      bits.Codeword(precodes[18], 3);
      bits.Field(static_cast<std::uint32_t>(run - 11), 7);
    }
    i += std::min(run, zeros);
  }
  const std::vector<int> literals(all.begin(), all.begin() + literalCodes);
  const std::vector<int> distances(all.begin() + literalCodes, all.end());
  const std::vector<std::uint32_t> literal = Codewords(literals), distance = Codewords(distances);
  const auto put = [&](int symbol) {
    bits.Codeword(literal[static_cast<std::size_t>(symbol)],
                  literals[static_cast<std::size_t>(symbol)]);
  };
  for (char token : data) {
    if (token == 'x') bits.Codeword(1, 1);
    if (token == 'a') put(97);
    if (token == 'e') put(256);
    if (token == 'm' || token == '1') {
      put(257);
      bits.Codeword(token == '1' ? 1 : distance[0], 1);
    }
  }
}

// Streams zlib, and so the launcher, refuses, which a decoder that is lenient where zlib is strict
// would take, each with its trailer and the catalogue's Adler-32 those lenient bytes would have,
// beside a sound stream of the same shape that both take: whole or streamed, the same answer.
TEST(UnpackWays, WhatZlibRefusesIsRefusedWholeToo) {
  struct Case {
    const char* what;
    std::string stream;
    std::string plain;  // what a lenient decoder makes of it
    bool sound;
  };
  std::vector<Case> cases;
  const auto dynamic = [&](const char* what, bool sound, int literalCodes, int distanceCodes,
                           std::vector<std::pair<int, int>> lengths, const std::string& data,
                           const std::string& plain, int overrun = 0) {
    BitWriter bits;
    DynamicBlock(bits, literalCodes, distanceCodes, lengths, data, overrun);
    cases.push_back({what, bits.Zlib(plain), plain, sound});
  };
  // 'a' 1 bit, the end and the match 2 bits each; one distance code of 1 bit: complete and sound.
  const std::vector<std::pair<int, int>> usual = {{97, 1}, {256, 2}, {257, 2}};
  const auto withDistance = [&usual](int literalCodes, int length) {
    auto lengths = usual;
    lengths.push_back({literalCodes, length});
    return lengths;
  };
  dynamic("286 literal/length codes", true, 286, 1, withDistance(286, 1), "ame", "aaaa");
  dynamic("287 literal/length codes", false, 287, 1, withDistance(287, 1), "ame", "aaaa");
  dynamic("288 literal/length codes", false, 288, 1, withDistance(288, 1), "ame", "aaaa");
  dynamic("30 distance codes", true, 258, 30, withDistance(258, 1), "ame", "aaaa");
  dynamic("31 distance codes", false, 258, 31, withDistance(258, 1), "ame", "aaaa");
  dynamic("the one distance codeword, 0", true, 258, 1, withDistance(258, 1), "ame", "aaaa");
  dynamic("the unused distance codeword, 1", false, 258, 1, withDistance(258, 1), "a1e", "aaaa");
  dynamic("no distance code, no match", true, 258, 1, usual, "aae", "aa");
  dynamic("no distance code, a match", false, 258, 1, usual, "ame", "aaaa");
  dynamic("the end of the block alone, 0", true, 257, 1, {{256, 1}}, "e", "");
  dynamic("the end of the block alone, read as 1", false, 257, 1, {{256, 1}}, "x", "");
  dynamic("zeros to the last length", true, 286, 1, usual, "aae", "aa");
  dynamic("zeros repeated past the last length", false, 286, 1, usual, "aae", "aa", 5);

  const std::string far(24577, 'b');
  const auto fixed = [&](const char* what, bool sound, int lengthSymbol, int distanceSymbol) {
    BitWriter bits;
    bits.Stored(far);
    FixedMatch(bits, lengthSymbol, distanceSymbol, 0, 13);
    const std::string plain = far + std::string(lengthSymbol >= 285 ? 258 : 3, 'b');
    cases.push_back({what, bits.Zlib(plain), plain, sound});
  };
  fixed("the fixed code's distance 29", true, 257, 29);
  fixed("the fixed code's distance 30", false, 257, 30);
  fixed("the fixed code's distance 31", false, 257, 31);
  fixed("the fixed code's length 285", true, 285, 29);
  fixed("the fixed code's length 286", false, 286, 29);
  fixed("the fixed code's length 287", false, 287, 29);

  // A match 20000 bytes back in a stream whose header declares a window of 256 bytes: zlib keeps
  // its own 32 KiB window whatever the header says, and so must the whole way.
  const std::string stored = Random(30000);
  const std::string farPlain = stored + stored.substr(10000, 3);
  BitWriter farMatch;
  farMatch.Stored(stored);
  FixedMatch(farMatch, 257, 28, 20000 - 16385, 13);
  cases.push_back(
      {"a match past the window the header declares", farMatch.Zlib(farPlain, 0), farPlain, true});

  cvtest::ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string payload = scratch.Utf8("payload");
    cvtest::WriteBytes(payload, "lead" + c.stream + "next entry");
    const auto size = static_cast<std::int32_t>(c.stream.size());
    const std::uint32_t adler = cvtest::Adler32(c.plain);
    const Outcome streamed = Inflate(payload, 4, size, adler, Way::kStreamed);
    if (c.sound) {
      EXPECT_EQ(streamed.Fault, "");
      EXPECT_TRUE(streamed.Plain == c.plain);
    } else {
      EXPECT_NE(streamed.Fault.find("not valid zlib data"), std::string::npos) << streamed.Fault;
    }
    for (Way way : {Way::kWholeOwnBuffer, Way::kWholeSinkRoom}) {
      const Outcome whole = Inflate(payload, 4, size, adler, way);
      EXPECT_EQ(whole.Fault, streamed.Fault);
      EXPECT_EQ(whole.Oddity, streamed.Oddity);
      EXPECT_TRUE(whole.Plain == streamed.Plain || !streamed.Fault.empty());
    }
  }
}

// The shared buffers: a second worker waits for the one that holds them, a third meanwhile does
// without, and the waiting one has them once they are given back.
TEST(SharedWhole, OneWorkerWaitsForTheBuffersAndAnyOtherStreams) {
  SharedWhole shared;
  std::atomic<bool> waiterHas{false};
  std::optional<SharedWhole::Hold> first(std::in_place, shared);
  ASSERT_TRUE(*first);
  std::thread waiter([&] {
    SharedWhole::Hold hold(shared);
    waiterHas = static_cast<bool>(hold);
  });
  // Long enough for the waiter to be waiting. The third asks on a thread of its own, so that a
  // third that waited too fails the test instead of hanging it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::future<bool> third = std::async(std::launch::async, [&shared] {
    const SharedWhole::Hold hold(shared);
    return static_cast<bool>(hold);
  });
  const bool answered = third.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "a third worker waited too";
  if (answered) {
    EXPECT_FALSE(third.get());
  }
  EXPECT_FALSE(waiterHas);
  first.reset();
  waiter.join();
  EXPECT_TRUE(waiterHas);
  const SharedWhole::Hold after(shared);
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace cvpack
