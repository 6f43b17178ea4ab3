// The entries that list and extract are asked for: names or wildcard patterns given after the
// folders, matched as Windows matches file names, so that "setup.exe" finds Setup.exe and "*.dll"
// every library. No pattern selects every entry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cvpack {

// Whether name is matched by pattern: "*" any run of characters, "?" any one character, every
// other character itself with letter case folded as Windows folds it. Both are UTF-8.
bool MatchesPattern(const std::string& pattern, const std::string& name);

class EntrySelection {
 public:
  explicit EntrySelection(std::vector<std::string> patterns);

  bool All() const { return patterns_.empty(); }
  // Whether name is selected; the patterns that match it count as used.
  bool Selects(const std::string& name);
  // The patterns that matched no name so far, in the order given.
  std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> patterns_;
  std::vector<std::u32string> folded_;  // as code points, case folded
  std::vector<bool> used_;
};

}  // namespace cvpack
