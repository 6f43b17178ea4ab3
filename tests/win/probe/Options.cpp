/*
 * Sorts the command line into a map of options and a list of positional words, and converts values
 * only when a getter asks for them. A "-hex" option is stored under its own full name, which Text
 * and Bytes try before the plain one. A malformed number therefore raises UsageError from the
 * getter, not from the constructor.
 */
#include "Options.h"

#include <cwchar>

#include "Text.h"

namespace probe {

namespace {

// Options that stand alone; every other --key takes the next word as its value.
bool IsFlag(const std::string& key) {
  static const char* const kFlags[] = {"visible", "client", "screen", "gone", "wm-close", "wide"};
  for (const char* flag : kFlags) {
    if (key == flag) return true;
  }
  return false;
}

}  // namespace

Options::Options(int argc, wchar_t** argv, int first) {
  for (int i = first; i < argc; ++i) {
    const std::wstring word = argv[i];
    // A word needs a character after the dashes to be an option, so "--" alone and "-5" are
    // positional.
    if (word.size() < 3 || word.compare(0, 2, L"--") != 0) {
      positional_.push_back(word);
      continue;
    }
    const std::string key = ToUtf8(word.substr(2));
    if (IsFlag(key)) {
      values_[key] = L"1";
      continue;
    }
    if (i + 1 >= argc) throw UsageError("--" + key + " needs a value");
    // The next word is taken whatever it looks like, so "--x -5" works. A repeated option keeps
    // its last value.
    values_[key] = argv[++i];
  }
}

bool Options::Has(const std::string& key) const {
  return values_.count(key) != 0 || values_.count(key + "-hex") != 0;
}

std::wstring Options::Text(const std::string& key, const std::wstring& fallback) const {
  auto hex = values_.find(key + "-hex");
  if (hex != values_.end()) return FromUtf8(FromHex(ToUtf8(hex->second)));
  auto plain = values_.find(key);
  return plain != values_.end() ? plain->second : fallback;
}

std::string Options::Bytes(const std::string& key) const {
  auto hex = values_.find(key + "-hex");
  if (hex != values_.end()) return FromHex(ToUtf8(hex->second));
  auto plain = values_.find(key);
  if (plain == values_.end()) return {};
  const std::wstring& text = plain->second;
  const int size = static_cast<int>(text.size());
  // Measures first, then converts. An empty value measures 0 and gives an empty string.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

long long Options::Number(const std::string& key, long long fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  wchar_t* end = nullptr;
  // Base 0 reads the prefix: "0x10" is 16, "010" is 8 and "10" is 10. The check below refuses
  // trailing characters, as in "12ms".
  const long long value = std::wcstoll(it->second.c_str(), &end, 0);
  if (it->second.empty() || *end != L'\0') throw UsageError("--" + key + " is not a number");
  return value;
}

HWND Options::Window(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return nullptr;
  wchar_t* end = nullptr;
  // Parsed like Number but unsigned, so "0x0001002A" and "65578" name the same window. Whether
  // that window exists is left to the caller.
  const unsigned long long value = std::wcstoull(it->second.c_str(), &end, 0);
  if (it->second.empty() || *end != L'\0') throw UsageError("--" + key + " is not a window handle");
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

}  // namespace probe
