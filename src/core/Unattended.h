// What a stamped launcher does for a deployment tool, each part switched on by its profile: the
// exit codes, the quiet switch, the arguments passed on to the inner program and the form of the
// source folder handed to it. A launcher without a profile uses none of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Profile.h"

namespace cv {

// The launcher's own exit codes for its failures, when the profile ends the launcher with the
// inner program's code. They lie above every system error code and every code of the common
// installers (1602 cancelled, 1603 failed, 1618 busy, 3010 restart required, ...), so a
// deployment tool can tell the launcher's failures from the inner program's.
constexpr std::int32_t kExitNoPackage = 18001;        // a package file is missing
constexpr std::int32_t kExitUnpackingFailed = 18002;  // no temporary folder, a broken package
constexpr std::int32_t kExitStartFailed = 18003;      // the inner program could not be started
constexpr std::int32_t kExitOtherFailure = 18004;     // anything else (waiting, memory)
// A quiet run whose inner program asked for a restart and ended with 0 restarts nothing and ends
// with this instead: the system's "restart required", which deployment tools act on.
constexpr std::int32_t kExitRestartRequired = 3010;

// True when argument is the quiet switch: the same word, ASCII letters in either case. An
// empty switch matches nothing.
bool IsQuietSwitch(const std::string& argument, const std::u16string& quietSwitch);
// True for a stamped launcher with a quiet switch given among arguments.
bool IsQuietRun(const std::vector<std::string>& arguments);

// argument as the C runtime and CommandLineToArgvW read it back unchanged: as it is when it
// holds no blank and no quote and is not empty, else in quotes, with the backslashes before a
// quote and before the closing quote doubled and every quote escaped.
std::string QuoteArgument(const std::string& argument);

// The inner program's command line: its path quoted, then the source folder (sourceDir ends in
// "\") in double quotes. Without a profile exactly "<folder>\"; with folder-without-backslash
// "<folder>" ("X:\\" for a drive's root, which without its backslash would name the drive's
// current folder); with pass-arguments the launcher's arguments follow, each after a blank,
// quoted where needed, the quiet switch left out.
std::string HandOverCommandLine(const std::string& targetDir, const std::string& sourceDir,
                                const Profile* profile, const std::vector<std::string>& arguments);

}  // namespace cv
