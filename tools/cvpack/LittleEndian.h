// Little-endian fields of a file held in memory, read and written one by one with their bounds
// checked: a field that runs past the end raises cv::Failure naming the file, the field's offset
// and what it is, so that no reader of a program or an icon casts a struct over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Failure.h"

namespace cvpack {

class LittleEndianReader {
 public:
  LittleEndianReader(const std::vector<std::uint8_t>& bytes, std::string what)
      : bytes_(bytes), what_(std::move(what)) {}

  std::size_t Size() const { return bytes_.size(); }
  const std::string& What() const { return what_; }

  // Raises unless [at, at + count) lies inside the bytes.
  void Need(std::size_t at, std::size_t count, const char* field) const {
    if (at > bytes_.size() || count > bytes_.size() - at) {
      throw cv::Failure(what_ + ": " + field + " at offset " + std::to_string(at) +
                        " runs past the end (" + std::to_string(bytes_.size()) + " bytes)");
    }
  }
  std::uint8_t U8(std::size_t at, const char* field) const {
    Need(at, 1, field);
    return bytes_[at];
  }
  std::uint16_t U16(std::size_t at, const char* field) const {
    Need(at, 2, field);
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at, const char* field) const {
    Need(at, 4, field);
    return std::uint32_t{bytes_[at]} | std::uint32_t{bytes_[at + 1]} << 8 |
           std::uint32_t{bytes_[at + 2]} << 16 | std::uint32_t{bytes_[at + 3]} << 24;
  }
  std::vector<std::uint8_t> Slice(std::size_t at, std::size_t count, const char* field) const {
    Need(at, count, field);
    return std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes_.begin() + static_cast<std::ptrdiff_t>(at + count));
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::string what_;
};

inline void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out.at(at) = static_cast<std::uint8_t>(value);
  out.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}
inline void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  PutU16(out, at, value & 0xFFFF);
  PutU16(out, at + 2, value >> 16);
}
inline void AppendU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendU16(out, value & 0xFFFF);
  AppendU16(out, value >> 16);
}
// Zeros up to the next multiple of alignment (a power of two).
inline void PadTo(std::vector<std::uint8_t>& out, std::size_t alignment) {
  while (out.size() % alignment != 0) out.push_back(0);
}

}  // namespace cvpack
