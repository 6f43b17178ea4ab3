// A stand-in for Wine's wineboot.exe, placed in a test prefix's system32: Wine answers
// ExitWindowsEx by starting wineboot, so this program records its command line
// ("... --end-session" for a restart, with " --shutdown" added for a power-off) in
// C:\wineboot-stub.log and ends, and nothing of the session is torn down.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string line = std::string(GetCommandLineA()) + "\n";
  HANDLE log = CreateFileA("C:\\wineboot-stub.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
  return ok ? 0 : 1;
}
