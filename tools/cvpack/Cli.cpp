// The command line of cvpack: the commands, their options, their help, and the exit status.
#include <map>
#include <new>
#include <stdexcept>

#include "cvpack/Commands.h"
#include "os/os_utf8.h"

namespace cvpack {
namespace {

constexpr int kUsageStatus = 2;
// What is neither the package nor the command line gets the usage error's status.
constexpr int kTroubleStatus = 2;

const char kToolHelp[] =
    "usage: cvpack COMMAND [ARGUMENTS]\n"
    "       cvpack --help | --version\n"
    "\n"
    "Makes, lists, checks and unpacks the package of an installation medium: _SETUP.LST (the\n"
    "catalogue), _SETUP.z (the payload) and _SETUP.LIB (the block file, with the title).\n"
    "\n"
    "commands:\n"
    "  create SOURCE_FOLDER -o MEDIUM_FOLDER --title TEXT   pack every file of a folder\n"
    "  list MEDIUM_FOLDER                                   show the title and the entries\n"
    "  verify MEDIUM_FOLDER                                 unpack in memory and check everything\n"
    "  extract MEDIUM_FOLDER TARGET_FOLDER                  unpack the files\n"
    "\n"
    "options:\n"
    "  -h, --help   this help\n"
    "  --version    the version of cvpack\n"
    "\n"
    "'cvpack COMMAND --help' describes a command and its options.\n"
    "Exit status: 0 done, 1 a bad package or a failed check, 2 a usage error or an unexpected\n"
    "failure.\n";

const char kCreateHelp[] =
    "usage: cvpack create SOURCE_FOLDER -o MEDIUM_FOLDER --title TEXT [options]\n"
    "\n"
    "Packs every file of SOURCE_FOLDER (no subfolders) into _SETUP.LST, _SETUP.z and _SETUP.LIB\n"
    "in MEDIUM_FOLDER, ordered by their encoded names. The files are written under temporary\n"
    "names and put in place only when all three are complete. A package that MEDIUM_FOLDER\n"
    "holds already stays unless --force is given.\n"
    "\n"
    "  -o, --output MEDIUM_FOLDER  where the package goes (made when missing)\n"
    "  --title TEXT                the title the launcher shows (at most 259 bytes encoded)\n"
    "  --level 0-9                 zlib compression level (default 9)\n"
    "  --jobs N                    threads that compress (default: one per core)\n"
    "  --codepage CP               code page of names and title (default 936)\n"
    "  --block-file FILE           copy FILE as the block file, writing only its title field\n"
    "  -f, --force                 replace a package that MEDIUM_FOLDER holds already\n"
    "  -q, --quiet                 no progress bar\n"
    "  -h, --help                  this help\n";

const char kListHelp[] =
    "usage: cvpack list MEDIUM_FOLDER [--json] [--codepage CP]\n"
    "\n"
    "Shows the title and, for each entry, its offset in the payload, packed size, Adler-32\n"
    "and name; the totals; and anything odd. Nothing is inflated.\n"
    "\n"
    "  --json          the same as one JSON object\n"
    "  --codepage CP   code page of names and title (default 936)\n"
    "  -h, --help      this help\n";

const char kVerifyHelp[] =
    "usage: cvpack verify MEDIUM_FOLDER [--json] [--codepage CP] [-q]\n"
    "\n"
    "Inflates every entry as the launcher does, compares each Adler-32 and checks every name.\n"
    "Exits with 0 only when the launcher would unpack the package without a failure.\n"
    "\n"
    "  --json          the outcome as one JSON object, each entry with its Adler-32 and fault\n"
    "  --codepage CP   code page of names and title (default 936)\n"
    "  -q, --quiet     no progress bar\n"
    "  -h, --help      this help\n";

const char kExtractHelp[] =
    "usage: cvpack extract MEDIUM_FOLDER TARGET_FOLDER [-f] [--codepage CP] [-q]\n"
    "\n"
    "Unpacks every entry into TARGET_FOLDER (made when missing), by the launcher's rules: only\n"
    "plain names, each entry checked against its Adler-32 before it is kept.\n"
    "\n"
    "  -f, --force     replace files that exist already\n"
    "  --codepage CP   code page of names (default 936)\n"
    "  -q, --quiet     no progress bar\n"
    "  -h, --help      this help\n";

class UsageError : public std::runtime_error {
 public:
  UsageError(const std::string& command, const std::string& message)
      : std::runtime_error(message), command_(command) {}
  const std::string& Command() const { return command_; }

 private:
  std::string command_;
};

struct OptionRule {
  std::string Long;
  std::string Short;
  bool TakesValue;
};

struct Parsed {
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Values;  // by long name; flags hold ""
  bool Help = false;

  bool Has(const std::string& name) const { return Values.count(name) != 0; }
  std::string Get(const std::string& name) const {
    const auto it = Values.find(name);
    return it == Values.end() ? std::string() : it->second;
  }
};

Parsed Parse(const std::string& command, const std::vector<std::string>& arguments,
             std::vector<OptionRule> rules, std::size_t positionals) {
  rules.push_back({"--help", "-h", false});
  Parsed parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      parsed.Positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    const std::size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      hasValue = true;
    }
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : rules) {
      if (argument == candidate.Long || (!candidate.Short.empty() && argument == candidate.Short)) {
        rule = &candidate;
      }
    }
    if (rule == nullptr) throw UsageError(command, "unknown option " + argument);
    if (rule->Long == "--help") {
      parsed.Help = true;
      continue;
    }
    if (rule->TakesValue && !hasValue) {
      if (i + 1 >= arguments.size()) throw UsageError(command, argument + " needs a value");
      value = arguments[++i];
    } else if (!rule->TakesValue && hasValue) {
      throw UsageError(command, rule->Long + " takes no value");
    }
    if (!parsed.Values.emplace(rule->Long, value).second) {
      throw UsageError(command, rule->Long + " is given twice");
    }
  }
  if (!parsed.Help && parsed.Positional.size() != positionals) {
    throw UsageError(command, "expected " + std::to_string(positionals) + " folder" +
                                  (positionals == 1 ? "" : "s") + ", got " +
                                  std::to_string(parsed.Positional.size()));
  }
  return parsed;
}

int ParseNumber(const std::string& command, const Parsed& parsed, const std::string& option,
                int fallback, long low, long high) {
  if (!parsed.Has(option)) return fallback;
  const std::string text = parsed.Get(option);
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || value < low || value > high) {
    throw UsageError(command, option + " wants a whole number from " + std::to_string(low) +
                                  " to " + std::to_string(high) + ", not \"" + text + "\"");
  }
  return static_cast<int>(value);
}

const OptionRule kCodePage{"--codepage", "", true};
const OptionRule kQuiet{"--quiet", "-q", false};
const OptionRule kForce{"--force", "-f", false};
const OptionRule kJson{"--json", "", false};

int RunCommand(const std::string& command, const std::vector<std::string>& arguments) {
  if (command == "create") {
    const Parsed parsed = Parse(command, arguments,
                                {{"--output", "-o", true},
                                 {"--title", "", true},
                                 {"--level", "", true},
                                 {"--jobs", "", true},
                                 {"--block-file", "", true},
                                 kForce,
                                 kCodePage,
                                 kQuiet},
                                1);
    if (parsed.Help) {
      os::utf8::WriteOut(kCreateHelp);
      return 0;
    }
    if (!parsed.Has("--output")) throw UsageError(command, "-o MEDIUM_FOLDER is missing");
    if (!parsed.Has("--title")) throw UsageError(command, "--title TEXT is missing");
    CreateOptions options;
    options.Source = parsed.Positional[0];
    options.Medium = parsed.Get("--output");
    options.Title = parsed.Get("--title");
    options.BlockFile = parsed.Get("--block-file");
    options.Level = ParseNumber(command, parsed, "--level", cv::kDefaultLevel, 0, 9);
    options.Jobs = static_cast<unsigned>(ParseNumber(command, parsed, "--jobs", 0, 1, 1024));
    options.CodePage = ParseNumber(command, parsed, "--codepage", kDefaultCodePage, 1, 65535);
    options.Force = parsed.Has("--force");
    options.Quiet = parsed.Has("--quiet");
    return Create(options);
  }
  if (command == "list") {
    const Parsed parsed = Parse(command, arguments, {kJson, kCodePage}, 1);
    if (parsed.Help) {
      os::utf8::WriteOut(kListHelp);
      return 0;
    }
    ListOptions options;
    options.Medium = parsed.Positional[0];
    options.Json = parsed.Has("--json");
    options.CodePage = ParseNumber(command, parsed, "--codepage", kDefaultCodePage, 1, 65535);
    return List(options);
  }
  if (command == "verify") {
    const Parsed parsed = Parse(command, arguments, {kJson, kCodePage, kQuiet}, 1);
    if (parsed.Help) {
      os::utf8::WriteOut(kVerifyHelp);
      return 0;
    }
    VerifyOptions options;
    options.Medium = parsed.Positional[0];
    options.CodePage = ParseNumber(command, parsed, "--codepage", kDefaultCodePage, 1, 65535);
    options.Json = parsed.Has("--json");
    options.Quiet = parsed.Has("--quiet");
    return Verify(options);
  }
  if (command == "extract") {
    const Parsed parsed = Parse(command, arguments, {kForce, kCodePage, kQuiet}, 2);
    if (parsed.Help) {
      os::utf8::WriteOut(kExtractHelp);
      return 0;
    }
    ExtractOptions options;
    options.Medium = parsed.Positional[0];
    options.Target = parsed.Positional[1];
    options.CodePage = ParseNumber(command, parsed, "--codepage", kDefaultCodePage, 1, 65535);
    options.Force = parsed.Has("--force");
    options.Quiet = parsed.Has("--quiet");
    return Extract(options);
  }
  throw UsageError("", "unknown command \"" + command + "\"");
}

}  // namespace

void Complain(const std::string& message) {
  os::utf8::WriteErr("cvpack: " + message + "\n");
}

int RunCvpack(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    os::utf8::WriteErr(kToolHelp);
    return kUsageStatus;
  }
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h" || command == "help") {
    os::utf8::WriteOut(kToolHelp);
    return 0;
  }
  if (command == "--version") {
    os::utf8::WriteOut("cvpack " CVPACK_VERSION "\n");
    return 0;
  }
  try {
    return RunCommand(command, std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  } catch (...) {
    return ReportCurrentFailure();
  }
}

int ReportCurrentFailure() {
  try {
    throw;
  } catch (const UsageError& error) {
    Complain(error.what());
    Complain("'cvpack " + (error.Command().empty() ? "" : error.Command() + " ") +
             "--help' tells more");
    return kUsageStatus;
  } catch (const cv::Failure& failure) {
    Complain(failure.what());
    return 1;
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return 1;
  } catch (const std::exception& error) {
    // Nothing of ours raises these (a thread that cannot start, a broken library): the tool
    // still ends with a reason instead of an abort.
    Complain(std::string("unexpected failure: ") + error.what());
    return kTroubleStatus;
  } catch (...) {
    Complain("unexpected failure");
    return kTroubleStatus;
  }
}

}  // namespace cvpack
