#include "cvpack/WindowsProgram.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "os/Utf8Face.h"

namespace cvpack {
namespace {

constexpr std::size_t kLfanewOffset = 0x3C;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;

std::uint32_t ReadUInt32LE(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// Copies the part of [position, position + count) that falls in [start, start + size) of the
// file into field.
void CopyWindow(const std::uint8_t* bytes, std::size_t count, std::uint64_t position,
                std::uint64_t start, std::uint8_t* field, std::size_t size) {
  const std::uint64_t from = std::max(position, start);
  const std::uint64_t to = std::min(position + count, start + size);
  if (from >= to) return;
  std::copy(bytes + (from - position), bytes + (to - position), field + (from - start));
}

}  // namespace

void WindowsProgramCheck::Feed(const std::uint8_t* bytes, std::size_t count) {
  CopyWindow(bytes, count, position_, 0, dosHeader_, kDosHeaderSize);
  // e_lfanew is known once the DOS header is in; the PE header may come in the same call.
  if (position_ + count >= kDosHeaderSize) {
    const std::uint64_t peOffset = ReadUInt32LE(dosHeader_ + kLfanewOffset);
    // An e_lfanew inside the DOS header points at bytes that came in before it was known.
    if (position_ < kDosHeaderSize) {
      CopyWindow(dosHeader_, kDosHeaderSize, 0, peOffset, peStart_, kPeStart);
    }
    CopyWindow(bytes, count, position_, peOffset, peStart_, kPeStart);
  }
  position_ += count;
}

std::string WindowsProgramCheck::Fault() const {
  if (position_ < kDosHeaderSize || dosHeader_[0] != 'M' || dosHeader_[1] != 'Z') {
    return "it has no MZ header";
  }
  const std::uint64_t peOffset = ReadUInt32LE(dosHeader_ + kLfanewOffset);
  if (peOffset + kPeStart > position_ || peStart_[0] != 'P' || peStart_[1] != 'E' ||
      peStart_[2] != 0 || peStart_[3] != 0) {
    return "its MZ header leads to no PE header (e_lfanew " + std::to_string(peOffset) + ")";
  }
  const std::uint16_t machine = static_cast<std::uint16_t>(peStart_[4] | peStart_[5] << 8);
  if (machine != kMachineI386 && machine != kMachineAmd64) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(machine));
    return std::string("its PE header is for machine 0x") + hex + ", neither i386 nor AMD64";
  }
  return {};
}

bool WindowsProgramCheck::Decided() const {
  if (position_ >= 2 && (dosHeader_[0] != 'M' || dosHeader_[1] != 'Z')) return true;
  return position_ >= kDosHeaderSize &&
         position_ >= ReadUInt32LE(dosHeader_ + kLfanewOffset) + std::uint64_t{kPeStart};
}

std::string InnerSetupFault(const WindowsProgramCheck& check) {
  const std::string fault = check.Fault();
  if (fault.empty()) return {};
  return "it is not a Windows program for i386 or AMD64, which the launcher could start: " + fault;
}

WindowsProgramCheck CheckProgramFile(const std::string& path) {
  WindowsProgramCheck check;
  // A source file, opened as create opens the files it packs: a plain file only, without waiting.
  os::utf8::File file = os::utf8::File::OpenPlainRead(path);
  // The headers of a program lie in its first few hundred bytes; a far e_lfanew is read up to.
  std::vector<std::uint8_t> buffer(4096);
  while (!check.Decided()) {
    const std::size_t n = file.ReadSome(buffer.data(), buffer.size());
    if (n == 0) break;
    check.Feed(buffer.data(), n);
  }
  return check;
}

}  // namespace cvpack
