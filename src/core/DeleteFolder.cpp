#include "core/DeleteFolder.h"

#include "core/Paths.h"
#include "os/os.h"

namespace cv {

void DeleteFolder(const std::string& folder) {
  if (folder.empty()) return;
  try {
    const std::string prefix = WithTrailingBackslash(folder);
    os::ForEachEntry(prefix, os::kAnyEntry, [&prefix](const std::string& name) {
      if (name == "." || name == "..") return;
      os::RemoveFile(prefix + name);
    });
    os::RemoveFolder(prefix);
  } catch (...) {
    // Removal is best effort by design: whatever cannot go stays, and nobody is told.
  }
}

}  // namespace cv
