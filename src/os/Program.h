// What the running program knows of itself beyond its file: the data built into its own image and
// the language its user reads. Two twins: Win32Program.cpp asks the system, PosixProgram.cpp
// answers for a native build, which carries no Windows resources. Tests replace both answers
// through os/TestSeams.h, on either build. Neither verb raises.
#pragma once

#include <cstdint>
#include <vector>

namespace os {

// The bytes of the RCDATA resource named name (ASCII) in the running program's image; empty when
// it has none, or when the resource cannot be loaded.
std::vector<std::uint8_t> ProgramResource(const char* name);

// The user's UI language as a Windows language identifier (LANGID, e.g. 0x0409 for US English,
// 0x0804 for Simplified Chinese). A native build has no such setting and answers 0x0409.
std::uint16_t UserUiLanguage();

}  // namespace os
