// The check of Setup.exe's headers, fed as inflation feeds it: in pieces of any size, so the PE
// header may come in the same piece as the DOS header, in a later one, or inside the DOS header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "cvpack/WindowsProgram.h"

namespace cvpack {
namespace {

std::string Program(std::uint32_t lfanew, std::uint16_t machine) {
  std::string bytes(std::max<std::size_t>(0x40, lfanew + 6) + 8, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes.replace(lfanew, 4, std::string("PE\0\0", 4));
  bytes[lfanew + 4] = static_cast<char>(machine & 0xFF);
  bytes[lfanew + 5] = static_cast<char>(machine >> 8);
  for (int k = 0; k < 4; ++k) bytes[0x3C + k] = static_cast<char>(lfanew >> (8 * k) & 0xFF);
  return bytes;
}

std::string FaultFedInPieces(const std::string& bytes, std::size_t piece) {
  WindowsProgramCheck check;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    check.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, n);
  }
  return check.Fault();
}

TEST(WindowsProgramCheck, TheHeadersAreFoundWhateverThePieces) {
  struct Case {
    const char* What;
    std::string Bytes;
    const char* Fault;  // a part of it; empty for a program
  };
  const Case cases[] = {
      {"i386", Program(0x80, 0x014C), ""},
      {"AMD64", Program(0x80, 0x8664), ""},
      {"PE header inside the DOS header", Program(0x20, 0x014C), ""},
      {"PE header far out", Program(0x10000, 0x014C), ""},
      {"ARM", Program(0x80, 0x01C0), "machine 0x01C0"},
      {"no PE header", Program(0x80, 0x014C).substr(0, 0x82), "leads to no PE header"},
      {"too short for a DOS header", "MZ", "no MZ header"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      const std::string fault = FaultFedInPieces(c.Bytes, piece);
      if (*c.Fault == '\0') {
        EXPECT_EQ(fault, "") << c.What << ", pieces of " << piece;
      } else {
        EXPECT_NE(fault.find(c.Fault), std::string::npos)
            << c.What << ", pieces of " << piece << ": " << fault;
      }
    }
  }
}

}  // namespace
}  // namespace cvpack
