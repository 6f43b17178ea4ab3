// The system's own words for an error code, as the Win32 twin puts them into its failures.
#pragma once

#include <windows.h>

#include <string>

namespace os::win32 {

// FormatMessage's text for error (English when the system has it), without the closing full
// stop and line break; "error N" when the system has no text for it.
std::string SystemReason(DWORD error);

}  // namespace os::win32
