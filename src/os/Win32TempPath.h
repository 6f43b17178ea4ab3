// How the Win32 twin reads the temporary-files folder, apart from the calls, so that its tests can
// give it the answers Wine never gives (Wine answers 0 where Windows answers with the size it
// needs) and the volumes it does not have (one that keeps no short names).
#pragma once

#include <windows.h>

#include <string>

namespace os {

// The temporary-files folder that GetTempPathA(260, buffer) answered with result, ending in
// "\"; empty for 0, and for a result above 260, the size the folder would have needed, which
// leaves nothing usable in buffer.
std::string TempFolderFromAnswer(unsigned long result, const char* buffer);

// GetShortPathNameW, or a stand-in for it.
using ShortPathCall = DWORD(WINAPI*)(LPCWSTR longPath, LPWSTR shortPath, DWORD size);

// The folder the ANSI file functions can reach: ansi (GetTempPathA's answer, read as above) when
// wide, the same folder from GetTempPathW, is written in codePage exactly; otherwise wide's short
// form where the volume keeps one that is, and ansi again where it keeps none. A user name in
// another script (C:\Users\李明\ under code page 1252) gives GetTempPathA a name with "?" or a
// look-alike letter in its place, which names no folder or another one.
std::string TempFolderInCodePage(const std::string& ansi, const wchar_t* wide, UINT codePage,
                                 ShortPathCall shortPath);

}  // namespace os
