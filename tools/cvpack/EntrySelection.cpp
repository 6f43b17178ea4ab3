#include "cvpack/EntrySelection.h"

#include <string>
#include <utility>

#include "base/Utf8.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// Decoded so that "?" takes a whole character, not one byte of it.
std::u32string CodePoints(const std::string& utf8) {
  std::u32string points;
  bool valid = false;
  for (std::size_t at = 0; at < utf8.size();) points += cv::NextCodePoint(utf8, at, valid);
  return points;
}

// Both folded already. The classic walk with one point to go back to: the last "*" and where the
// name stood when it was met. Linear in practice, and never worse than their sizes multiplied.
bool MatchFolded(const std::u32string& pattern, const std::u32string& name) {
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::u32string::npos, nameAtStar = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      starAt = p++;
      nameAtStar = n;
    } else if (starAt != std::u32string::npos) {
      // The last star takes one more character and matching resumes after it: "*ab" on "aab" fails
      // at the second a, restarts there and matches.
      p = starAt + 1;
      n = ++nameAtStar;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  return MatchFolded(CodePoints(os::utf8::FoldCase(pattern)), CodePoints(os::utf8::FoldCase(name)));
}

// used_ takes its size from patterns_, which must stay declared before it.
EntrySelection::EntrySelection(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)), used_(patterns_.size(), false) {
  for (const std::string& pattern : patterns_)
    folded_.push_back(CodePoints(os::utf8::FoldCase(pattern)));
}

bool EntrySelection::Selects(const std::string& name) {
  if (All()) return true;
  const std::u32string folded = CodePoints(os::utf8::FoldCase(name));
  bool selected = false;
  // No early exit: a.dll must mark both "*.dll" and "a.dll", or the second would be reported as
  // unmatched.
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    if (MatchFolded(folded_[i], folded)) {
      used_[i] = true;
      selected = true;
    }
  }
  return selected;
}

std::vector<std::string> EntrySelection::Unmatched() const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!used_[i]) unmatched.push_back(patterns_[i]);
  }
  return unmatched;
}

}  // namespace cvpack
