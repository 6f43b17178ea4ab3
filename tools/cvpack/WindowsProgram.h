// Whether the bytes of an entry make a program that Windows would start for the launcher: an MZ
// header whose e_lfanew (the 32-bit field at 0x3C) leads to "PE\0\0" and a machine of i386 or
// AMD64. The bytes come in as they are inflated, so the check holds only the two headers' few
// bytes, however large the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cvpack {

class WindowsProgramCheck {
 public:
  void Feed(const std::uint8_t* bytes, std::size_t count);
  // Empty when the bytes fed so far, taken as a whole file, are such a program; else why not.
  std::string Fault() const;
  // Whether more bytes could change the answer no longer: both headers are in, or the first two
  // bytes are not "MZ".
  bool Decided() const;

 private:
  static constexpr std::size_t kDosHeaderSize = 0x40;
  static constexpr std::size_t kPeStart = 6;  // "PE\0\0" and the machine

  std::uint8_t dosHeader_[kDosHeaderSize] = {};
  std::uint8_t peStart_[kPeStart] = {};
  std::uint64_t position_ = 0;  // bytes fed so far
};

// What verify and create say of a Setup.exe whose bytes were fed to check: empty when it is such a
// program, else the whole reason.
std::string InnerSetupFault(const WindowsProgramCheck& check);

// The check of the file at path, read only as far as its headers: create judges the Setup.exe it
// is given before it packs anything. A file that cannot be read raises.
WindowsProgramCheck CheckProgramFile(const std::string& path);

}  // namespace cvpack
