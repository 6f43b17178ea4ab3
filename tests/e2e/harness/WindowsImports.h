// Wine carries DLLs that Windows does not have (zlib1.dll among them), and Debian's Wine links its
// own user32 against zlib1.dll, so switching the DLL off in WINEDLLOVERRIDES would stop every
// program, ours or not. Instead every program a session starts has its import table read first
// (scripts/check-pe, the check of the shipped programs), and one that Windows would refuse to load
// is not started: it fails under Wine as it would on Windows.
#pragma once

#include <string>

namespace e2e {

// Raises HarnessError, with check-pe's reasons, when the program at unixPath imports a DLL that
// Windows does not load from its own folder. A path that names no file is left to Wine to report.
void CheckWindowsImports(const std::string& unixPath);

}  // namespace e2e
