// The system's own words for an error code, as the Win32 twins put them into their failures: the
// ANSI face's in the ANSI code page, the UTF-8 face's in UTF-8.
#pragma once

#include <windows.h>

#include <string>

namespace os::win32 {

// FormatMessage's text for error (English when the system has it), without the closing full
// stop and line break; "error N" when the system has no text for it.
std::string SystemReason(DWORD error, UINT codePage = CP_ACP);

}  // namespace os::win32
