/*
 * Shifts the bytes a to z in its own copy.
 */
#include "base/UpperAscii.h"

namespace cv {

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace cv
