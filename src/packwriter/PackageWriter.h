// Writing packages on one thread: PackageWriter puts the pieces of PackagePieces.h together,
// adding entries one by one and streaming them straight into the payload, which is what tests and
// benchmarks need to build a medium in a few lines, including media that are wrong on purpose
// (AddRaw, AppendPayload). The launcher never writes a package; cvpack, which names its files in
// UTF-8, lays its payload out with the pieces alone.
//
// The writer refuses only what the format cannot hold (PackagePieces.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PackageFormat.h"
#include "os/AnsiFace.h"
#include "packwriter/PackagePieces.h"

namespace cv {

// Writes the three files of a package into an existing folder, one entry after another. The
// payload is created at once and grows with every entry; the catalogue and the block file are
// written by Finish. Every failure raises; files already written stay as they are.
class PackageWriter {
 public:
  explicit PackageWriter(const std::string& folder, int level = kDefaultLevel,
                         PackLimits limits = PackLimits());

  void Add(const std::string& name, const std::string& contents);
  void AddFile(const std::string& name, const std::string& sourcePath);
  void AddFrom(const std::string& name, const ByteSource& source);
  // A record taken as it stands, and payloadBytes appended for it, whatever they are.
  void AddRaw(const TPackEntry& entry, const std::string& payloadBytes);
  // Bytes in the payload that no record accounts for.
  void AppendPayload(const std::string& bytes);

  void Finish(const std::string& title, const std::string& blockTemplate = {});

  const std::vector<TPackEntry>& Entries() const { return entries_; }

 private:
  void WritePayload(const std::uint8_t* bytes, std::size_t count);

  std::string folder_;
  int level_;
  PackLimits limits_;
  os::File payload_;
  std::int64_t payloadSize_ = 0;
  std::vector<TPackEntry> entries_;
};

struct PackItem {
  std::string Name;
  std::string Contents;
};

// One call for the common case: items in the given order, default level.
void WritePackage(const std::string& folder, const std::vector<PackItem>& items,
                  const std::string& title);

}  // namespace cv
