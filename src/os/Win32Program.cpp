#include <windows.h>

#include <string>
#include <vector>

#include "os/Program.h"
#include "os/TestSeams.h"

namespace os {

std::vector<std::uint8_t> ProgramResource(const char* name) {
  if (const std::vector<std::uint8_t>* replaced = ProgramResourceReplacement(name)) {
    return *replaced;
  }
  // A vector, not std::wstring: that would link the runtime's whole wide string into setup.exe.
  std::vector<wchar_t> wideName(name, name + std::char_traits<char>::length(name) + 1);
  // The image of the process itself, never a DLL's: the resource travels with the program file.
  HMODULE image = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(image, wideName.data(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  const DWORD size = SizeofResource(image, found);
  // A loaded resource is part of the mapped image: it needs no release and lives as long as the
  // process.
  HGLOBAL loaded = LoadResource(image, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::uint16_t UserUiLanguage() {
  if (const std::uint16_t replaced = UiLanguageReplacement()) return replaced;
  return GetUserDefaultUILanguage();
}

}  // namespace os
