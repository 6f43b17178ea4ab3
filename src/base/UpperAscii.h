// Windows compares the names of files and the launcher's switches without regard to the case of
// ASCII letters; this is that comparison's one spelling.
#pragma once

#include <string>

namespace cv {

// The text with ASCII letters upper-cased; other bytes (GBK among them) unchanged.
std::string UpperAscii(std::string text);

}  // namespace cv
