// Path texts as the launcher forms them: Windows style, "\" between folder and name. Whether a
// folder already ends in "\" is a question about its last character, which in a double-byte
// code page is not always its last byte (see AnsiFace.h).
#pragma once

#include <string>

#include "os/AnsiFace.h"

namespace cv {

inline bool EndsWithBackslash(const std::string& path) {
  return !path.empty() && os::FindLastBackslash(path) == path.size() - 1;
}

inline std::string WithTrailingBackslash(std::string folder) {
  if (!EndsWithBackslash(folder)) folder += '\\';
  return folder;
}

// Exactly one backslash between folder and name.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  return WithTrailingBackslash(folder) + name;
}

}  // namespace cv
