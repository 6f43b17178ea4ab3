#include "os/Win32Names.h"

namespace os::win32 {

std::vector<wchar_t> WideFromUtf8(const std::string& utf8) {
  std::vector<wchar_t> wide;
  if (!utf8.empty()) {
    const int size = static_cast<int>(utf8.size());
    // MB_ERR_INVALID_CHARS: a byte that starts no character fails the whole path instead of
    // turning into U+FFFD, which could name another file.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n > 0) {
      wide.resize(static_cast<std::size_t>(n));
      if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n) !=
          n) {
        wide.clear();
      }
    }
  }
  wide.push_back(L'\0');
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide, std::size_t length) {
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, &utf8[0], n, nullptr, nullptr);
  return utf8;
}

}  // namespace os::win32
