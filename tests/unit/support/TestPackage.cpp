#include "support/TestPackage.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "support/TestFiles.h"

namespace cvtest {

std::string Compress(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  // compress2 has set size to the real length, which is at most the bound allocated above.
  out.resize(size);
  return out;
}

std::string WindowsProgramHeaders() {
  std::string bytes(0x40 + 6 + 16, '\0');
  bytes.replace(0, 2, "MZ");
  bytes[0x3C] = 0x40;                                        // e_lfanew, just after the DOS header
  bytes.replace(0x40, 6, std::string("PE\0\0\x4C\x01", 6));  // machine 0x014C, i386
  return bytes;
}

std::uint32_t Adler32(const std::string& data) {
  return static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0),
                                            reinterpret_cast<const Bytef*>(data.data()),
                                            static_cast<uInt>(data.size())));
}

std::string LittleEndian32(std::uint32_t value) {
  std::string bytes(4, '\0');
  // Lowest byte first: 300 is 0x12C and gives 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

static std::string StreamOf(const TestEntry& entry) {
  return entry.stream.empty() ? Compress(entry.data) : entry.stream;
}

std::string CatalogueRecord(const TestEntry& entry) {
  // Layout: byte 0 name length, 1 to 80 name, 81 to 84 packed size, 85 to 88 checksum; the rest
  // stays zero.
  std::string record(93, '\0');
  const int length = entry.nameLength.value_or(static_cast<int>(entry.name.size()));
  record[0] = static_cast<char>(length);
  // As many bytes are replaced as inserted, so the record keeps its 93 bytes. A 90-character name
  // is cut to 80, while byte 0 still says 90.
  record.replace(1, std::min<std::size_t>(entry.name.size(), 80), entry.name.substr(0, 80));
  const std::int32_t packed =
      entry.packedSize.value_or(static_cast<std::int32_t>(StreamOf(entry).size()));
  record.replace(81, 4, LittleEndian32(static_cast<std::uint32_t>(packed)));
  // The checksum covers the uncompressed data, even when the stream is overridden.
  record.replace(85, 4, LittleEndian32(entry.adler.value_or(Adler32(entry.data))));
  return record;
}

std::string TestPackage::Catalogue() const {
  std::string catalogue;
  for (const TestEntry& entry : entries) catalogue += CatalogueRecord(entry);
  const std::int32_t n = count.value_or(static_cast<std::int32_t>(entries.size()));
  return catalogue + LittleEndian32(static_cast<std::uint32_t>(n));
}

std::string TestPackage::Payload() const {
  std::string payload;
  for (const TestEntry& entry : entries) payload += StreamOf(entry);
  return payload + payloadTail;
}

std::string TestPackage::BlockFile() const {
  std::string block(blockSize, '\0');
  // The title starts at byte 296 and is cut to fit: a blockSize of 300 leaves room for 4
  // characters, and one of 296 or less has no title.
  if (blockSize > 296) block.replace(296, std::min(title.size(), blockSize - 296), title);
  return block.substr(0, blockSize);
}

void TestPackage::WriteTo(const std::string& folder) const {
  const std::filesystem::path base(folder);
  WriteBytes((base / "_SETUP.LST").string(), Catalogue());
  WriteBytes((base / "_SETUP.z").string(), Payload());
  WriteBytes((base / "_SETUP.LIB").string(), BlockFile());
}

}  // namespace cvtest
