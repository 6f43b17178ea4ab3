// How the Win32 twin of the launcher's face hands names to the system: as their bytes to the ANSI
// functions, or, with UTF-8 names (AnsiFace.h, UseUtf8Names), as UTF-16 to the wide ones, and how
// what the wide functions give comes back as UTF-8. Vectors of wchar_t, never std::wstring: that
// would link the runtime's whole wide string into setup.exe.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "os/AnsiFace.h"

namespace os::win32 {

// utf8 as UTF-16, ending in a zero unit; only the zero unit when utf8 is not well-formed UTF-8,
// so that such a path names nothing rather than a look-alike.
std::vector<wchar_t> WideFromUtf8(const std::string& utf8);
// length units of wide as UTF-8.
std::string Utf8FromWide(const wchar_t* wide, std::size_t length);

// The code page of the face's texts: CP_UTF8 with UTF-8 names, else the system's (CP_ACP).
inline UINT NamesCodePage() {
  return Utf8Names() ? CP_UTF8 : CP_ACP;
}

// call(path) with path as the face's file functions take it: a char pointer to its bytes, or with
// UTF-8 names a wchar_t pointer to its UTF-16 form; call takes either (an overloaded or generic
// function of the system).
template <typename Call>
auto OnPath(const std::string& path, Call call) {
  if (!Utf8Names()) return call(path.c_str());
  const std::vector<wchar_t> wide = WideFromUtf8(path);
  return call(wide.data());
}

}  // namespace os::win32
