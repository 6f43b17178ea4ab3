// Owners of the Win32 twins' kernel objects, so that a path that raises (a failure described, a
// name converted, a visitor that throws) closes what it opened. Used by the Win32 twins of both
// faces.
#pragma once

#include <windows.h>

#include <memory>

namespace os::win32 {

// A handle of FindFirstFile, closed with FindClose.
struct FindCloser {
  using pointer = HANDLE;
  void operator()(HANDLE find) const noexcept {
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
  }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

// Any other kernel handle, closed with CloseHandle; null and INVALID_HANDLE_VALUE hold nothing.
struct HandleCloser {
  using pointer = HANDLE;
  void operator()(HANDLE handle) const noexcept {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};
using KernelHandle = std::unique_ptr<void, HandleCloser>;

// True when owner holds a handle that the call that made it did not fail with.
template <typename Owner>
bool Holds(const Owner& owner) {
  return owner.get() != nullptr && owner.get() != INVALID_HANDLE_VALUE;
}

}  // namespace os::win32
