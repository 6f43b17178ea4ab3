/*
 * Pure string work: the disk is not consulted, so links and ".." stay unresolved. A path under the
 * prefix's drive_c maps to C:, any other absolute path to Z:.
 */
#include "WinPaths.h"

#include "Errors.h"

namespace e2e {

namespace {

std::string Swap(std::string path, char from, char to) {
  for (char& c : path) {
    if (c == from) c = to;
  }
  return path;
}

}  // namespace

std::string UnixToWindows(const std::string& prefix, const std::string& unixPath) {
  if (unixPath.empty() || unixPath[0] != '/') {
    throw HarnessError("not an absolute Unix path: '" + unixPath + "'");
  }
  const std::string driveC = prefix + "/drive_c";
  if (unixPath == driveC) return "C:\\";
  // The slash is part of the comparison, so with prefix /b/pfx the path /b/pfx/drive_cc/x stays on
  // Z:.
  if (unixPath.compare(0, driveC.size() + 1, driveC + "/") == 0) {
    return "C:\\" + Swap(unixPath.substr(driveC.size() + 1), '/', '\\');
  }
  return "Z:" + Swap(unixPath, '/', '\\');
}

std::string WindowsToUnix(const std::string& prefix, const std::string& windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') {
    throw HarnessError("not a Windows path with a drive: '" + windowsPath + "'");
  }
  std::string rest = Swap(windowsPath.substr(2), '\\', '/');
  if (rest.empty()) rest = "/";
  switch (windowsPath[0]) {
    case 'c':
    case 'C':
      // For "C:" or "C:\" rest is "/", dropped so the result is the bare drive_c, without a
      // trailing slash.
      return prefix + "/drive_c" + (rest == "/" ? "" : rest);
    case 'z':
    case 'Z':
      return rest;
    default:
      throw HarnessError("the prefix maps only C: and Z:, not '" + windowsPath + "'");
  }
}

}  // namespace e2e
