// Paths as a Wine prefix sees them: C:\ is <prefix>/drive_c and Z:\ is the Unix root. The
// conversion is textual (no Wine process): names keep their bytes and their case, "/" and "\"
// trade places.
#pragma once

#include <string>

namespace e2e {

// "/tmp/a b/x.exe" -> "Z:\tmp\a b\x.exe"; a path inside the prefix's drive_c -> "C:\...".
// Raises HarnessError for a relative path.
std::string UnixToWindows(const std::string& prefix, const std::string& unixPath);
// "C:\users\x" -> "<prefix>/drive_c/users/x", "Z:\tmp\y" -> "/tmp/y" (either drive letter case).
// Raises HarnessError for another drive or a path without a drive.
std::string WindowsToUnix(const std::string& prefix, const std::string& windowsPath);

}  // namespace e2e
