#include "core/Unattended.h"

#include "core/LauncherState.h"
#include "core/Paths.h"
#include "os/AnsiFace.h"

namespace cv {

namespace {

char16_t UpperAsciiUnit(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

}  // namespace

bool IsQuietSwitch(const std::string& argument, const std::u16string& quietSwitch) {
  if (quietSwitch.empty() || argument.size() != quietSwitch.size()) return false;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const auto byte = static_cast<unsigned char>(argument[i]);
    // A byte above ASCII is part of a character of the system code page, never of the switch.
    if (byte >= 0x80 || UpperAsciiUnit(byte) != UpperAsciiUnit(quietSwitch[i])) return false;
  }
  return true;
}

bool IsQuietRun(const std::vector<std::string>& arguments) {
  const std::optional<Profile>& profile = Launcher().Stamped;
  if (!profile) return false;
  for (const std::string& argument : arguments) {
    if (IsQuietSwitch(argument, profile->QuietSwitch)) return true;
  }
  return false;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  // Character by character: the second byte of a double-byte character may be 0x5C or 0x22,
  // and is neither a backslash nor a quote to a runtime that reads the code page.
  for (std::size_t at = 0; at < argument.size(); at += os::CharacterSize(argument, at)) {
    const std::size_t size = os::CharacterSize(argument, at);
    const char c = argument[at];
    if (size == 1 && c == '\\') {
      ++backslashes;
      continue;
    }
    if (size == 1 && c == '"') {
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.append(argument, at, size);
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

std::string HandOverCommandLine(const std::string& targetDir, const std::string& sourceDir,
                                const Profile* profile, const std::vector<std::string>& arguments) {
  std::string line = "\"" + WithTrailingBackslash(targetDir) + "setup.exe\" ";
  if (profile != nullptr && profile->FolderWithoutBackslash && EndsWithBackslash(sourceDir)) {
    const std::string folder = sourceDir.substr(0, sourceDir.size() - 1);
    // "D:" alone is the drive's current folder, not its root: a root keeps its backslash,
    // doubled so that the quote after it still closes the argument.
    line +=
        !folder.empty() && folder.back() == ':' ? "\"" + sourceDir + "\\\"" : "\"" + folder + "\"";
  } else {
    line += "\"" + sourceDir + "\"";
  }
  if (profile != nullptr && profile->PassArguments) {
    for (const std::string& argument : arguments) {
      if (IsQuietSwitch(argument, profile->QuietSwitch)) continue;
      line += " " + QuoteArgument(argument);
    }
  }
  return line;
}

}  // namespace cv
