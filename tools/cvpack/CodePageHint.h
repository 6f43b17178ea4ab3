// Names that are not text in the code page given are often text in another one: a package made
// for Japanese or Korean systems read as Chinese. Of the code pages packages are usually made in,
// this finds those in which every such name is one the launcher accepts, and says how to pass one.
#pragma once

#include <string>
#include <vector>

namespace cvpack {

// The code pages tried, in the order they are named: 1252 last, since it reads almost any bytes.
inline constexpr int kOtherCodePages[] = {932, 949, 950, 1252};

// Empty when names is empty or no other code page suits them all; else a note such as "the names
// not valid in code page 936 are valid in 932 and 1252: pass --codepage 932 ...".
std::string CodePageHint(const std::vector<std::string>& names, int codePage);

}  // namespace cvpack
