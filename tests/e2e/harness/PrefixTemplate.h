// The slim Wine prefix that every session copies (cp -a), made once per test run under the native
// build tree:
//   wine-template/full   a prefix made by "wineboot -i" (mscoree and mshtml off, no display)
//   wine-template/slim   a copy of it whose Windows program files (.dll, .exe, .nls, ...) are
//                        symlinks into full/, so a copy costs about 20 MB instead of 590 MB; with
//                        Wine's fonts in windows/Fonts and these registry settings in user.reg:
//                        the virtual desktop (Explorer Desktop=Default, Desktops Default=800x600),
//                        "SimSun" and "宋体" replaced by "WenQuanYi Micro Hei", Tahoma and
//                        Tahoma Bold linked to it (system.reg), no crash dialog.
// The symlinks point into our own full copy, never into Wine's installed files: a program that
// wrote through one could then only spoil the template, not the machine.
#pragma once

#include <string>

namespace e2e {

// The environment variables every Wine process of the harness gets besides WINEPREFIX.
extern const char* const kDllOverrides;

// Returns the slim template's path, making it first when it is missing or was made by another
// recipe. Parallel callers wait on a lock for the one that makes it.
std::string EnsurePrefixTemplate();
// Makes the template anew, whatever is there (the first step of a test run).
void RemakePrefixTemplate();

}  // namespace e2e
