#include "core/DeleteFolder.h"

#include <vector>

#include "base/UpperAscii.h"
#include "core/Paths.h"

namespace cv {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool IsRootFolder(const std::string& path) {
  const auto separatorAt = [&path](std::size_t i) {
    return i < path.size() && IsSeparator(path[i]);
  };
  std::string rest;
  std::size_t rootNames = 0;  // names that belong to the root itself
  // "\??\" is the object namespace's own name for what "\\?\" names: the system hands a path
  // that starts so to the object manager unchanged, so "\??\C:\" is the drive's root.
  const bool objectNamespace =
      separatorAt(0) && path.size() > 3 && path[1] == '?' && path[2] == '?' && separatorAt(3);
  if (objectNamespace || (separatorAt(0) && separatorAt(1) && path.size() > 3 &&
                          (path[2] == '?' || path[2] == '.') && separatorAt(3))) {
    // "\\.\" names devices, and "\\?\GLOBALROOT\", "\\?\Global\" and their like reach the
    // whole object namespace ("\\?\GLOBALROOT\Device\HarddiskVolume1\" is a volume's root): no
    // text there shows where a root is. Only the three forms that name a root plainly are judged:
    // "\\?\C:\", "\\?\Volume{...}\" and "\\?\UNC\server\share\", and the same after "\??\".
    if (!objectNamespace && path[2] == '.') return true;
    rest = path.substr(4);
    std::size_t firstEnd = 0;
    while (firstEnd < rest.size() && !IsSeparator(rest[firstEnd])) ++firstEnd;
    const std::string first = UpperAscii(rest.substr(0, firstEnd));
    const bool drive = first.size() == 2 && IsDriveLetter(first[0]) && first[1] == ':';
    const bool volume = first.rfind("VOLUME{", 0) == 0 && first.back() == '}';
    if (first == "UNC") {
      rootNames = 3;
    } else if (drive || volume) {
      rootNames = 1;
    } else {
      return true;
    }
  } else if (separatorAt(0) && separatorAt(1)) {
    rest = path.substr(2);
    rootNames = 2;  // server and share
  } else if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    rest = path.substr(2);
  } else if (separatorAt(0)) {
    rest = path;
  } else {
    return false;
  }
  std::vector<std::string> names;
  std::string name;
  // By characters: the second byte of a double-byte character may be the byte of "\".
  for (std::size_t i = 0; i <= rest.size();) {
    const std::size_t size = i < rest.size() ? os::CharacterSize(rest, i) : 1;
    if (i < rest.size() && (size > 1 || !IsSeparator(rest[i]))) {
      name += rest.substr(i, size);
      i += size;
      continue;
    }
    if (name == "..") {
      if (names.size() > rootNames) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
    ++i;
  }
  return names.size() <= rootNames;
}

void DeleteFolder(const std::string& folder, os::FolderHold hold) {
  if (folder.empty()) return;
  try {
    // "C:" alone is the drive's current folder, which may well be its root: refused as a root.
    // What a relative text resolves to is judged as well.
    const std::string full = os::FullPath(folder);
    if (full.empty() || IsRootFolder(folder) || IsRootFolder(full)) return;
    // A link loses only itself: emptying it would empty the folder it leads to.
    if (os::IsLink(folder)) {
      os::RemoveLink(folder);
      return;
    }
    const std::string prefix = WithTrailingBackslash(folder);
    if (!hold.IsHeld()) hold = os::FolderHold::Open(prefix);
    // Each entry is removed through the hold as what it is: a link as a link, never what it
    // leads to, also when it was swapped for a link after the listing. Subfolders stay. A folder
    // that cannot be listed raises, and stays with all it holds.
    for (const os::FolderEntry& entry : os::ListFolder(prefix)) hold.RemoveEntry(entry.Name);
    hold.Release();
    os::RemoveFolder(prefix);
  } catch (...) {
    // Removal is best effort by design: whatever cannot go stays, and nobody is told. A folder
    // that cannot be held (missing, or swapped for a link meanwhile) is left alone.
  }
}

}  // namespace cv
