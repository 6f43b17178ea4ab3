// Which Wine runs the build's Windows programs. The tests drive the Windows tree of the kind
// scripts/wine-host says this host runs: i686 under Wine's 32-bit loader, or x86-64 under wine64
// in 64-bit prefixes. Debian's wine commands take the 32-bit loader whenever wine32 is installed,
// so the choice has to be made before any of them starts.
#pragma once

#include <string>

namespace e2e {

// "i686" or "x86_64": scripts/wine-host's answer, asked once.
const std::string& HostWineArchitecture();

// "i686" or "x86_64": the machine of a Windows program, from its PE header; empty when the file
// is neither (or no Windows program at all).
std::string PeArchitecture(const std::string& program);
// The machine of the build's probe.exe. Raises HarnessError when the program is missing or is
// neither.
std::string WinArchitecture();

// Sets this process's environment so that wine, wineboot, winepath and wineserver, found on PATH,
// run the build's kind of program (for x86-64: scripts/wine64 first on PATH and WINEARCH=win64;
// for i686: WINEARCH=win32);
// every Wine process the harness starts inherits it. Raises HarnessError, saying which tree to
// build, when the build is i686 and this host runs no 32-bit x86 code. Call it once, first.
void UseWineOfTheBuild();

}  // namespace e2e
