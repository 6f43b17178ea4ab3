/*
 * Builds a package's three files: an entry's bytes are pulled from a source, deflated into a zlib
 * stream of their own and appended to the payload, while its record waits in memory until Finish
 * writes the catalogue and the block file. Add and AddFile only wrap their input as a source for
 * AddFrom, and payload bytes go through WritePayload, which holds the running size to the limit.
 * The encoded records hold a size but no offset, so entries_ must keep the order of the streams in
 * the payload. Finish closes the payload and therefore comes last.
 */
#include "packwriter/PackageWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Paths.h"
#include "packwriter/Deflater.h"

namespace cv {
namespace {

// Large enough that deflate is never starved, small enough to keep many threads cheap.
constexpr std::size_t kChunkSize = std::size_t{64} * 1024;

// Fills buffer as far as the source goes; a short count means the source is used up.
std::size_t FillChunk(const ByteSource& source, std::uint8_t* buffer, std::size_t size) {
  std::size_t filled = 0;
  // A source may deliver less than asked before its end; only a count of 0 ends it. With a
  // 65536-byte buffer, reads of 40000 and 25536 bytes make one full chunk.
  while (filled < size) {
    const std::size_t n = source(buffer + filled, size - filled);
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

void PutUInt32LE(std::uint8_t* bytes, std::uint32_t value) {
  // Shifting makes the byte order independent of the machine: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  os::File file = os::File::Create(path);
  file.WriteExact(bytes.data(), bytes.size());
  file.Close();
}

}  // namespace

DeflateResult DeflateStream(const ByteSource& source, const ByteSink& sink, int level,
                            std::int64_t maxPlainSize) {
  if (level < 0 || level > 9) {
    throw Failure("compression level " + std::to_string(level) + " is not between 0 and 9");
  }
  Deflater deflater(level);
  std::vector<std::uint8_t> in(kChunkSize);
  std::vector<std::uint8_t> out(kChunkSize);
  DeflateResult result;
  // Called with a null buffer, adler32 returns its starting value, 1, which is also the checksum
  // of empty input.
  result.Adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));

  bool atEnd = false;
  while (!atEnd) {
    const std::size_t n = FillChunk(source, in.data(), in.size());
    // Input of exactly 65536 bytes takes a second round with n = 0, and empty input takes one such
    // round, so Z_FINISH is passed once in either case and the stream gets its end.
    atEnd = n < in.size();
    result.PlainSize += static_cast<std::int64_t>(n);
    // Checked before the chunk is fed, so the chunk that crosses the limit is not compressed;
    // output of earlier chunks may already have reached the sink. Exactly maxPlainSize bytes still
    // pass.
    if (result.PlainSize > maxPlainSize) {
      throw Failure("the input holds more than " + std::to_string(maxPlainSize) +
                    " bytes, the most an entry can hold");
    }
    result.Adler =
        static_cast<std::uint32_t>(adler32(result.Adler, in.data(), static_cast<uInt>(n)));
    // Under Z_NO_FLUSH zlib may hold output back, so PackedSize is complete only after the
    // Z_FINISH round.
    deflater.Feed(in.data(), n, atEnd ? Z_FINISH : Z_NO_FLUSH, out,
                  [&](const std::uint8_t* bytes, std::size_t count) {
                    sink(bytes, count);
                    result.PackedSize += static_cast<std::int64_t>(count);
                  });
  }
  return result;
}

void CheckPayloadGrowth(std::int64_t currentSize, std::int64_t added, std::int64_t maxSize) {
  // Comparing with the room left avoids the sum currentSize + added, which could overflow. With
  // maxSize 100 and currentSize 90, adding 10 passes and adding 12 is refused as 2 bytes over.
  if (added > maxSize - currentSize) {
    // How much too large, so that the user knows how much to leave out.
    const std::int64_t over = added - (maxSize - currentSize);
    throw Failure("the payload would grow beyond " + std::to_string(maxSize) +
                  " bytes, the most its sizes can express, by " + std::to_string(over) +
                  (over == 1 ? " byte" : " bytes"));
  }
}

TPackEntry MakeEntry(const std::string& name, std::int32_t packedSize, std::uint32_t adler) {
  // This check also protects the narrowing to one length byte and the copy into FileName below.
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    throw Failure("name \"" + name + "\" is " + std::to_string(name.size()) +
                  " bytes long; a catalogue record holds at most " +
                  std::to_string(kMaxNameLength));
  }
  TPackEntry entry;
  entry.NameLength = static_cast<std::uint8_t>(name.size());
  std::memcpy(entry.FileName, name.data(), name.size());
  entry.PackedSize = packedSize;
  entry.Adler = adler;
  return entry;
}

// Name length at byte 0, name at 1 to 80, packed size at 81 to 84, checksum at 85 to 88; bytes 89
// to 92 stay zero from the memset. The whole name field is copied, whatever NameLength says.
void EncodeEntry(const TPackEntry& entry, std::uint8_t* record) {
  std::memset(record, 0, kEntryRecordSize);
  record[0] = entry.NameLength;
  std::memcpy(record + 1, entry.FileName, kMaxNameLength);
  PutUInt32LE(record + 81, static_cast<std::uint32_t>(entry.PackedSize));
  PutUInt32LE(record + 85, entry.Adler);
}

std::string EncodeCatalogue(const std::vector<TPackEntry>& entries) {
  std::string bytes(entries.size() * kEntryRecordSize + 4, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(&bytes[0]);
  for (const TPackEntry& entry : entries) {
    EncodeEntry(entry, out);
    out += kEntryRecordSize;
  }
  // The loop has left out at the last four bytes: two entries make 190 bytes with the count at
  // 186. No entries give just four zero bytes.
  PutUInt32LE(out, static_cast<std::uint32_t>(entries.size()));
  return bytes;
}

std::string MakeBlockFile(const std::string& title, const std::string& blockTemplate) {
  if (title.size() > static_cast<std::size_t>(kMaxTitleLength)) {
    throw Failure("the title is " + std::to_string(title.size()) + " bytes long; at most " +
                  std::to_string(kMaxTitleLength) + " fit");
  }
  std::string block = blockTemplate.empty() ? std::string(kMinBlockFileSize, '\0') : blockTemplate;
  if (static_cast<std::int64_t>(block.size()) < kMinBlockFileSize) {
    throw Failure("the block file template is " + std::to_string(block.size()) +
                  " bytes long; the title field needs " + std::to_string(kMinBlockFileSize));
  }
  // The whole field is cleared first, or the tail of a longer title in the template would remain
  // behind a shorter new one. Both replacements keep the length, so whatever the template holds
  // outside the field survives.
  block.replace(kTitleOffset, kTitleSize, std::string(kTitleSize, '\0'));
  block.replace(kTitleOffset, title.size(), title);
  return block;
}

PackageWriter::PackageWriter(const std::string& folder, int level, PackLimits limits)
    : folder_(folder),
      level_(level),
      limits_(limits),
      payload_(os::File::Create(JoinPath(folder, kPayloadName))) {}

void PackageWriter::Add(const std::string& name, const std::string& contents) {
  std::size_t taken = 0;
  AddFrom(name, [&](std::uint8_t* buffer, std::size_t size) {
    // taken lives across the calls; once it reaches the size of contents, n is 0, which tells
    // FillChunk that the source has ended.
    const std::size_t n = std::min(size, contents.size() - taken);
    std::copy_n(contents.data() + taken, n, buffer);
    taken += n;
    return n;
  });
}

void PackageWriter::AddFile(const std::string& name, const std::string& sourcePath) {
  os::File source = os::File::OpenRead(sourcePath);
  AddFrom(name,
          [&](std::uint8_t* buffer, std::size_t size) { return source.ReadSome(buffer, size); });
  source.Close();
}

void PackageWriter::AddFrom(const std::string& name, const ByteSource& source) {
  // The record is checked first, so that a bad name leaves the payload as it was.
  MakeEntry(name, 0, 1);
  try {
    const DeflateResult result = DeflateStream(
        source,
        [this](const std::uint8_t* bytes, std::size_t count) { WritePayload(bytes, count); },
        level_, limits_.MaxEntrySize);
    // The record is added only after the whole stream is written; if that fails midway, the bytes
    // already written stay in the payload without a record. WritePayload has kept PackedSize
    // within MaxPayloadSize, whose default fits 32 signed bits.
    entries_.push_back(MakeEntry(name, static_cast<std::int32_t>(result.PackedSize), result.Adler));
  } catch (const Failure& failure) {
    // Only a Failure gets the entry's name put before it; other exceptions, such as
    // std::bad_alloc, pass through as they are.
    throw Failure("entry \"" + name + "\": " + failure.what());
  }
}

void PackageWriter::AddRaw(const TPackEntry& entry, const std::string& payloadBytes) {
  // Appending comes first, so a refused payload adds no record. PackedSize is not compared with
  // payloadBytes.
  AppendPayload(payloadBytes);
  entries_.push_back(entry);
}

void PackageWriter::AppendPayload(const std::string& bytes) {
  WritePayload(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void PackageWriter::WritePayload(const std::uint8_t* bytes, std::size_t count) {
  // Checked before writing, so a refused piece leaves file and count untouched; the count moves
  // only after WriteExact has returned.
  CheckPayloadGrowth(payloadSize_, static_cast<std::int64_t>(count), limits_.MaxPayloadSize);
  payload_.WriteExact(bytes, count);
  payloadSize_ += static_cast<std::int64_t>(count);
}

void PackageWriter::Finish(const std::string& title, const std::string& blockTemplate) {
  // Made before anything is closed or written, because a bad title or template raises here.
  const std::string block = MakeBlockFile(title, blockTemplate);
  payload_.Close();
  WriteWholeFile(JoinPath(folder_, kCatalogueName), EncodeCatalogue(entries_));
  WriteWholeFile(JoinPath(folder_, kBlockFileName), block);
}

void WritePackage(const std::string& folder, const std::vector<PackItem>& items,
                  const std::string& title) {
  PackageWriter writer(folder);
  for (const PackItem& item : items) writer.Add(item.Name, item.Contents);
  writer.Finish(title);
}

}  // namespace cv
