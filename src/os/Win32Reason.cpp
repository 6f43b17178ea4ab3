/*
 * Fetches the system's message for an error code as UTF-16, converts it to the caller's code page
 * and trims its end, falling back to the number.
 */
#include "os/Win32Reason.h"

namespace os::win32 {

std::string SystemReason(DWORD error, UINT codePage) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast and the
  // LocalFree below.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (n > 0) {
    const int length = static_cast<int>(n);
    // Measures first; length excludes the terminating null, so size does too.
    const int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      reason.assign(static_cast<std::size_t>(size), '\0');
      WideCharToMultiByte(codePage, 0, text, length, &reason[0], size, nullptr, nullptr);
    }
  }
  if (text) LocalFree(text);
  // "Denied.\r\n" becomes "Denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

}  // namespace os::win32
