/*
 * Tries each alternative code page on the names and keeps those in which not one name has a fault,
 * then words them as a note that suggests the first of them.
 */
#include "cvpack/CodePageHint.h"

#include "cvpack/NameChecks.h"

namespace cvpack {
namespace {

bool AllValidIn(const std::vector<std::string>& names, int codePage) {
  std::string name;
  for (const std::string& bytes : names) {
    if (!EntryNameFaults(bytes, codePage, name).empty()) return false;
  }
  return true;
}

}  // namespace

std::string CodePageHint(const std::vector<std::string>& names, int codePage) {
  if (names.empty()) return {};
  std::vector<int> suited;
  for (const int other : kOtherCodePages) {
    if (other != codePage && AllValidIn(names, other)) suited.push_back(other);
  }
  if (suited.empty()) return {};
  std::string list;
  for (std::size_t k = 0; k < suited.size(); ++k) {
    // The last number is joined by "and", earlier ones by commas: "932, 949 and 1252".
    if (k != 0) list += k + 1 == suited.size() ? " and " : ", ";
    list += std::to_string(suited[k]);
  }
  return "the names not valid in code page " + std::to_string(codePage) + " are valid in " + list +
         ": pass --codepage " + std::to_string(suited.front()) +
         " (or another of them) if the package was made in it";
}

}  // namespace cvpack
