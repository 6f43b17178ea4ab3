// Packages for tests, built byte by byte with plain zlib calls: independent of the package
// writer, so a mistake shared by writer and reader cannot pass unnoticed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cvtest {

struct TestEntry {
  TestEntry() = default;
  TestEntry(std::string entryName, std::string entryData)
      : name(std::move(entryName)), data(std::move(entryData)) {}

  std::string name;
  std::string data;
  // Overrides for malformed packages; by default the real values are written.
  std::optional<int> nameLength;
  std::optional<std::int32_t> packedSize;
  std::optional<std::uint32_t> adler;
  std::string stream;  // the compressed stream; compressed from data when empty
};

std::string Compress(const std::string& data, int level = 9);
// The headers of a Windows program for i386: all that cvpack create and verify look for in
// Setup.exe.
std::string WindowsProgramHeaders();
std::uint32_t Adler32(const std::string& data);
std::string LittleEndian32(std::uint32_t value);

// One 93-byte catalogue record.
std::string CatalogueRecord(const TestEntry& entry);

struct TestPackage {
  std::vector<TestEntry> entries;
  std::string title = "Demo";
  std::string payloadTail;            // bytes after the last stream
  std::optional<std::int32_t> count;  // the count at the end of the catalogue; default: entries
  std::size_t blockSize = 556;

  std::string Catalogue() const;
  std::string Payload() const;
  std::string BlockFile() const;
  // Writes _SETUP.LST, _SETUP.z and _SETUP.LIB into folder.
  void WriteTo(const std::string& folder) const;
};

}  // namespace cvtest
