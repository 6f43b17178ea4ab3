// DeleteFolder: empties one folder of its files and removes it, one level only, silently.
// Files that cannot be deleted (read-only, in use) and subfolders stay, and then so does the
// folder. Nothing is ever reported. An empty folder text does nothing: it is never taken for the
// current folder or a drive root.
#pragma once

#include <string>

namespace cv {

void DeleteFolder(const std::string& folder);

}  // namespace cv
