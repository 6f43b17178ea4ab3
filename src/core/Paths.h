// Path texts as the launcher forms them: Windows style, "\" between folder and name.
#pragma once

#include <string>

namespace cv {

inline std::string WithTrailingBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Exactly one backslash between folder and name.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  return WithTrailingBackslash(folder) + name;
}

}  // namespace cv
