// The command line of cvpack: one table of the commands, each row its name, help, option rules,
// number of folders and what runs it; one parser for all of them; and the exit status.
#include <initializer_list>
#include <map>
#include <new>
#include <stdexcept>

#include "cvpack/Commands.h"
#include "cvpack/Loudness.h"
#include "cvpack/Report.h"
#include "cvpack/Stamp.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// Turns the argument words into one call of Create, List, Verify, Extract or Stamp, and turns what
// is thrown on the way into messages and an exit status. RunCvpack answers the tool-wide help and
// version itself; RunCommand then finds the command's row in kCommands, has Parse check the words
// against it and passes the Parsed result to the row's Run function, which fills an options
// struct. Whether errors are also told as JSON is guessed before parsing and settled after it, so
// even a failed parse can be reported that way. Failures travel as exceptions to RunCvpack, where
// DescribeCurrentFailure and Tell handle them.
const char kToolHelp[] =
    "usage: cvpack COMMAND [ARGUMENTS]\n"
    "       cvpack --help | --version\n"
    "\n"
    "Makes, lists, checks and unpacks the package of an installation medium: _SETUP.LST (the\n"
    "catalogue), _SETUP.z (the payload) and _SETUP.LIB (the block file, with the title).\n"
    "\n"
    "commands:\n"
    "  create SOURCE_FOLDER -o MEDIUM_FOLDER --title TEXT   pack every file of a folder\n"
    "  list MEDIUM_FOLDER [NAME...]                         show the title and the entries\n"
    "  verify MEDIUM_FOLDER                                 unpack in memory and check everything\n"
    "  extract MEDIUM_FOLDER TARGET_FOLDER [NAME...]        unpack the files\n"
    "  stamp LAUNCHER PROFILE -o OUTPUT                     a copy of setup.exe with a profile\n"
    "\n"
    "options:\n"
    "  -h, --help   this help\n"
    "  --version    the version of cvpack\n"
    "\n"
    "A MEDIUM_FOLDER may be a single file made by 'create --single-file' instead.\n"
    "'cvpack COMMAND --help' describes a command and its options. NAME is an entry's name or a\n"
    "pattern (* any characters, ? one), letter case ignored as Windows ignores it. With --json,\n"
    "an error that stops a command before its report is one JSON object on standard output too.\n"
    "Exit status: 0 done, 1 a bad package, a failed check or a file that cannot be read or\n"
    "written, 2 a usage error or an unexpected failure, 130 interrupted (143 by SIGTERM, 129\n"
    "by SIGHUP or a closed console); an interrupted run leaves none of its temporary files.\n";

// Printed as it stands by RunCommand, while Parse goes by the option rules in kCommands alone, so
// a new option has to be entered in both places. The numbers are written out by hand too:
// RunCreate takes the level's range and default from cv::kMaxLevel and kDefaultCreateLevel, and
// CodePage takes its default from kDefaultCodePage. A change to one of those constants needs a
// change here.
const char kCreateHelp[] =
    "usage: cvpack create SOURCE_FOLDER -o MEDIUM_FOLDER --title TEXT [options]\n"
    "       cvpack create SOURCE_FOLDER --single-file FILE --title TEXT [options]\n"
    "\n"
    "Packs every file of SOURCE_FOLDER (no subfolders; Setup.exe, a Windows program for i386 or\n"
    "AMD64, among them) into _SETUP.LST, _SETUP.z and _SETUP.LIB in MEDIUM_FOLDER, ordered by\n"
    "their encoded names. The files are written under temporary names and put in place only\n"
    "when all three are complete. A package that MEDIUM_FOLDER holds already stays unless\n"
    "--force is given. What verify would fail is refused. The payload holds at most\n"
    "2 GiB - 1 (2147483647) packed bytes: past them create fails, saying by how much the\n"
    "whole would pass them.\n"
    "\n"
    "  -o, --output MEDIUM_FOLDER  where the package goes (made when missing)\n"
    "  --title TEXT                the title the launcher shows (at most 259 bytes encoded)\n"
    "  --level 0-12                compression level (default 12): 0 to 9 are zlib's, 10 to 12\n"
    "                              libdeflate's, which packs smaller and takes longer\n"
    "  --jobs N                    threads that compress (default: one per core)\n"
    "  --codepage CP               code page of names and title (default 936)\n"
    "  --block-file FILE           copy FILE as the block file, writing only its title field\n"
    "  --profile FILE              write setup.exe into MEDIUM_FOLDER too, stamped with the\n"
    "                              profile FILE as 'cvpack stamp' does\n"
    "  --launcher SETUP_EXE        the launcher --profile stamps (default: the i686 one\n"
    "                              installed with cvpack, share/cvpack/win32/setup.exe)\n"
    "  --single-file FILE          instead of -o: one launcher that carries the package after\n"
    "                              its image, stamped with --profile or else with the\n"
    "                              launcher's own texts; sign it, then ship the one file\n"
    "  --seal                      seal that setup.exe to the package made: it unpacks no\n"
    "                              other (needs --profile; a single file is always sealed)\n"
    "  --follow-links              pack links that lead out of SOURCE_FOLDER too (refused\n"
    "                              otherwise; links inside it are packed as their files)\n"
    "  -f, --force                 replace a package that MEDIUM_FOLDER holds already\n"
    "  -q, --quiet                 nothing but errors: no progress bar, notes or summary\n"
    "  -v, --verbose               a line on standard output for each entry as it is packed\n"
    "  --json                      the outcome as one JSON object: each entry with its sizes\n"
    "  -h, --help                  this help\n";

const char kListHelp[] =
    "usage: cvpack list MEDIUM_FOLDER [NAME...] [--sizes] [--json] [--codepage CP] [-q]\n"
    "\n"
    "Shows the title and, for each entry (only those NAME matches, when given), its offset in\n"
    "the payload, packed size, Adler-32 and name; the totals; and anything odd. Nothing is\n"
    "inflated unless --sizes asks for the unpacked sizes. A NAME that matches no entry fails.\n"
    "\n"
    "  --sizes         inflate each entry shown to show its unpacked size too\n"
    "  --json          the same as one JSON object\n"
    "  --codepage CP   code page of names and title (default 936)\n"
    "  -q, --quiet     nothing but errors: the exit status tells whether it is sound\n"
    "  -h, --help      this help\n";

const char kVerifyHelp[] =
    "usage: cvpack verify MEDIUM_FOLDER [--complete] [--json] [--jobs N] [--codepage CP]\n"
    "                     [-q | -v]\n"
    "\n"
    "Inflates every entry as the launcher does, compares each Adler-32 and checks every name.\n"
    "Exits with 0 only when the launcher would unpack the package without a failure and start\n"
    "a Setup.exe that is a Windows program (i386 or AMD64), and the package holds nothing that\n"
    "create never writes (a catalogue of another size than 93 x N + 4, no entries, no\n"
    "Setup.exe, payload bytes that no entry covers, a block file under 556 bytes, an entry\n"
    "that is not exactly one whole zlib stream). Beside the package, the launcher setup.exe\n"
    "must be a Windows program whose profile, if it has one, is sound and reads the names in\n"
    "the code page they were checked in; a missing launcher is a note, and Setup.bmp or\n"
    "Setup16.bmp that the launcher could not show are notes.\n"
    "\n"
    "  --complete      a missing setup.exe is a fault: the medium is to ship as it is\n"
    "  --json          the outcome as one JSON object, each entry with its Adler-32 and fault,\n"
    "                  and the launcher with its architecture and profile\n"
    "  --jobs N        threads that inflate entries (default: one per core); the report is the\n"
    "                  same whatever the number\n"
    "  --codepage CP   code page of names and title (default 936)\n"
    "  -q, --quiet     nothing but errors: no progress bar, notes or report\n"
    "  -v, --verbose   a line on standard output for each sound entry as it is checked\n"
    "  -h, --help      this help\n";

const char kExtractHelp[] =
    "usage: cvpack extract MEDIUM_FOLDER TARGET_FOLDER [NAME...] [-f] [--json] [--jobs N]\n"
    "                      [--codepage CP] [-q | -v]\n"
    "\n"
    "Unpacks every entry (only those NAME matches, when given) into TARGET_FOLDER (made when\n"
    "missing), by the launcher's rules: only plain names, each entry checked against its\n"
    "Adler-32 before it is kept. A NAME that matches no entry fails before anything is written.\n"
    "\n"
    "  -f, --force     replace files that exist already\n"
    "  --json          the outcome as one JSON object: each file written, and the faults\n"
    "  --jobs N        threads that unpack entries (default: one per core); the outcome is the\n"
    "                  same whatever the number, a failure included\n"
    "  --codepage CP   code page of names (default 936)\n"
    "  -q, --quiet     nothing but errors: no progress bar, notes or summary\n"
    "  -v, --verbose   a line on standard output for each entry as it is unpacked\n"
    "  -h, --help      this help\n";

const char kStampHelp[] =
    "usage: cvpack stamp LAUNCHER PROFILE -o OUTPUT [--seal] [--json] [-q]\n"
    "\n"
    "Writes a copy of the launcher LAUNCHER (setup.exe as built, i686 or x86-64) to OUTPUT\n"
    "carrying the profile text file PROFILE: its texts and switches, and its icon and version\n"
    "information when it names them. The same inputs give the same bytes. OUTPUT is written\n"
    "under a temporary name and put in place only when complete. A signed launcher is\n"
    "refused: stamp first, then sign the stamped copy.\n"
    "\n"
    "  -o, --output OUTPUT  where the stamped copy goes (a file there is replaced)\n"
    "  --seal               seal the copy to the package in OUTPUT's folder: it writes the\n"
    "                       SHA-256 of _SETUP.LST, _SETUP.z and _SETUP.LIB into the profile,\n"
    "                       and the launcher unpacks no other package\n"
    "  --json               the outcome as one JSON object\n"
    "  -q, --quiet          nothing but errors\n"
    "  -h, --help           this help\n";

// A mistake in how the tool was called, as opposed to a cv::Failure in the work itself. It carries
// the command's name so that DescribeCurrentFailure can point to that command's own help; the name
// is empty when the command itself is unknown.
class UsageError : public std::runtime_error {
 public:
  UsageError(const std::string& command, const std::string& message)
      : std::runtime_error(message), command_(command) {}
  const std::string& Command() const { return command_; }

 private:
  std::string command_;
};

// One option that Parse accepts. Long is also the key under which the value is stored, so the Run
// functions ask for "--output" even when the user typed "-o". Short is empty for an option that
// has no short form.
struct OptionRule {
  std::string Long;
  std::string Short;
  bool TakesValue;
};

// The outcome of Parse, and the only thing a Run function gets to see. By then the number of
// positional arguments fits the command's row, which is why the Run functions index Positional
// without checking it.
struct Parsed {
  std::string Command;
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Values;  // by long name; flags hold ""
  bool Help = false;

  // Tells an option that was given from one that was not. Get cannot: it returns an empty string
  // for a missing option, for a flag and for an empty value such as "--title=".
  bool Has(const std::string& name) const { return Values.count(name) != 0; }
  std::string Get(const std::string& name) const {
    const auto it = Values.find(name);
    return it == Values.end() ? std::string() : it->second;
  }
  // The option's value as a whole number from low to high; fallback when it is not given.
  int Number(const std::string& option, int fallback, long low, long high) const;
  // Checks the range only; whether the system knows that code page is not decided here.
  int CodePage() const { return Number("--codepage", kDefaultCodePage, 1, 65535); }
};

// The fallback is returned as it is, without the range check, so it may lie outside low to high,
// as the 0 of Jobs does. Text that is not wholly a number raises UsageError.
int Parsed::Number(const std::string& option, int fallback, long low, long high) const {
  if (!Has(option)) return fallback;
  const std::string text = Get(option);
  std::size_t used = 0;
  long value = 0;
  try {
    // The count in used shows whether the whole text was a number: "12x" gives the value 12 but
    // used 2 against a size of 3, and is refused below.
    value = std::stol(text, &used, 10);
  } catch (const std::exception&) {
    // Reached for text without a number and for one too large for a long. With used at 0, any text
    // that is not empty fails the size comparison below; empty text has size 0 as well, hence its
    // own test there.
    used = 0;
  }
  if (text.empty() || used != text.size() || value < low || value > high) {
    throw UsageError(Command, option + " wants a whole number from " + std::to_string(low) +
                                  " to " + std::to_string(high) + ", not \"" + text + "\"");
  }
  // The cast loses nothing as long as callers pass bounds that fit an int, as those in this file
  // do.
  return static_cast<int>(value);
}

// One command as data. The row has to agree with its Run function: Folders is the number of
// positional arguments that function indexes, and for a row with TakesNames also the number it
// passes to NamesAfter. Positional comes last and has a default, so that only a row with another
// word for its arguments needs to name it.
struct CommandRow {
  const char* Name;
  const char* Help;
  std::vector<OptionRule> Options;  // --help is every command's
  std::size_t Folders;              // positional arguments
  bool TakesNames;                  // entry names or patterns may follow the folders
  int (*Run)(const Parsed& parsed);
  const char* Positional = "folder";  // what the positional arguments are
};

// Walks the words once, sorting them into positional arguments and options, which may be mixed in
// any order. Unknown options, missing or unwanted values, repeated options and a wrong number of
// positional arguments raise UsageError. Rules that tie options to each other, or make one
// compulsory, are not known here; LoudnessOf and the Run functions check those.
Parsed Parse(const CommandRow& row, const std::vector<std::string>& arguments) {
  std::vector<OptionRule> rules = row.Options;
  // Added before the loop because rule points into this vector, and growing it later could leave
  // that pointer dangling.
  rules.push_back({"--help", "-h", false});
  Parsed parsed;
  parsed.Command = row.Name;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    // A lone "-" and an empty word count as positional. After "--" everything does, so a folder
    // named "-old" can be given as "-- -old".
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
    // Only long options take "=value", and the first "=" is the one that splits: "--title=a=b"
    // gives the option "--title" and the value "a=b". "-o=x" stays whole and is refused as
    // unknown.
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      hasValue = true;
    }
    const OptionRule* rule = nullptr;
    // Names have to match exactly: there are no abbreviations and no bundled short options, so
    // "-qf" is an unknown option rather than "-q" and "-f".
    for (const OptionRule& candidate : rules) {
      if (argument == candidate.Long || (!candidate.Short.empty() && argument == candidate.Short)) {
        rule = &candidate;
      }
    }
    if (rule == nullptr) throw UsageError(row.Name, "unknown option " + argument);
    // Parsing goes on after --help, so a later unknown option is still an error; only the count of
    // positional arguments is waived. Help is kept out of Values, so repeating it is no error.
    if (rule->Long == "--help") {
      parsed.Help = true;
      continue;
    }
    if (rule->TakesValue && !hasValue) {
      if (i + 1 >= arguments.size()) throw UsageError(row.Name, argument + " needs a value");
      // The next word is taken whatever it looks like, and ++i keeps the loop from reading it
      // again: in "--title --json" the title is "--json" and no JSON is asked for.
      value = arguments[++i];
    } else if (!rule->TakesValue && hasValue) {
      throw UsageError(row.Name, rule->Long + " takes no value");
    }
    // emplace leaves an existing key alone and reports false. As the key is the long name, "-f
    // --force" is caught as a repetition too.
    if (!parsed.Values.emplace(rule->Long, value).second) {
      throw UsageError(row.Name, rule->Long + " is given twice");
    }
  }
  const bool countFits = row.TakesNames ? parsed.Positional.size() >= row.Folders
                                        : parsed.Positional.size() == row.Folders;
  if (!parsed.Help && !countFits) {
    // For "extract medium" this reads "expected at least 2 folders, got 1"; for "stamp a b c" it
    // is "expected 2 files, got 3". The "s" is simply appended, so the row's word must form its
    // plural that way.
    throw UsageError(row.Name, std::string("expected ") + (row.TakesNames ? "at least " : "") +
                                   std::to_string(row.Folders) + " " + row.Positional +
                                   (row.Folders == 1 ? "" : "s") + ", got " +
                                   std::to_string(parsed.Positional.size()));
  }
  return parsed;
}

// Checks the combinations before it picks a level. RunCommand calls it only after it has dealt
// with --help, so contradicting options do not keep the help from being shown.
Loudness LoudnessOf(const Parsed& parsed) {
  if (parsed.Has("--quiet") && parsed.Has("--verbose")) {
    throw UsageError(parsed.Command, "--quiet and --verbose contradict each other");
  }
  // Each entry is in the JSON already, and a line of its own would break the object.
  if (parsed.Has("--verbose") && parsed.Has("--json")) {
    throw UsageError(parsed.Command, "--verbose and --json do not go together");
  }
  if (parsed.Has("--quiet")) return Loudness::kQuiet;
  return parsed.Has("--verbose") ? Loudness::kVerbose : Loudness::kNormal;
}

// 0 when not given: one per core.
unsigned Jobs(const Parsed& parsed) {
  // The lower bound applies to what the user types, so "--jobs 0" is refused although 0 is the
  // value used when the option is missing.
  return static_cast<unsigned>(parsed.Number("--jobs", 0, 1, 1024));
}

// Checks here what a row of kCommands cannot express: which options are compulsory, which exclude
// each other and which need another. All of it comes before Create is called, so a wrong call ends
// without any packing.
int RunCreate(const Parsed& parsed) {
  const bool single = parsed.Has("--single-file");
  if (single && parsed.Has("--output")) {
    throw UsageError(parsed.Command, "--single-file and -o contradict each other");
  }
  if (!single && !parsed.Has("--output")) {
    throw UsageError(parsed.Command, "-o MEDIUM_FOLDER (or --single-file FILE) is missing");
  }
  if (!parsed.Has("--title")) throw UsageError(parsed.Command, "--title TEXT is missing");
  CreateOptions options;
  options.Source = parsed.Positional[0];
  options.Medium = parsed.Get("--output");
  options.Title = parsed.Get("--title");
  options.BlockFile = parsed.Get("--block-file");
  options.Level = parsed.Number("--level", kDefaultCreateLevel, 0, cv::kMaxLevel);
  options.Jobs = Jobs(parsed);
  options.CodePage = parsed.CodePage();
  options.Force = parsed.Has("--force");
  options.Quiet = parsed.Has("--quiet");
  options.FollowLinks = parsed.Has("--follow-links");
  options.Json = parsed.Has("--json");
  options.Profile = parsed.Get("--profile");
  options.Launcher = parsed.Get("--launcher");
  options.SingleFile = parsed.Get("--single-file");
  // A single file is always sealed; --seal says so once more.
  options.Seal = parsed.Has("--seal") || single;
  // --launcher and --seal only mean something when a setup.exe is written, which takes --profile
  // or --single-file. Without either they are refused rather than silently ignored.
  if (parsed.Has("--launcher") && !parsed.Has("--profile") && !single) {
    throw UsageError(parsed.Command, "--launcher is for --profile, which is missing");
  }
  // Asks parsed and not options.Seal, so that what is judged is what the user typed and not a
  // value derived from --single-file.
  if (parsed.Has("--seal") && !parsed.Has("--profile") && !single) {
    throw UsageError(parsed.Command, "--seal is for --profile, which is missing");
  }
  // The installed launcher is looked up only when one is needed and none was named, so a plain
  // create works on a machine where none is installed.
  if ((parsed.Has("--profile") || single) && options.Launcher.empty()) {
    options.Launcher = InstalledLauncher();
    if (options.Launcher.empty()) {
      throw UsageError(parsed.Command, std::string(single ? "--single-file" : "--profile") +
                                           " needs --launcher SETUP_EXE: no launcher is "
                                           "installed with cvpack (" +
                                           InstalledLauncherPlace() + ")");
    }
  }
  return Create(options);
}

// The medium folder first, and its code page.
void ReadMediumOptions(const Parsed& parsed, MediumOptions& options) {
  options.Medium = parsed.Positional[0];
  options.CodePage = parsed.CodePage();
}

// The positional arguments after the folders: for "extract medium target a.txt *.dll" and folders
// 2 they are "a.txt" and "*.dll". The result is empty when there are none. folders must not exceed
// the number of positional arguments, or the range would start past the end; the count check in
// Parse sees to that.
std::vector<std::string> NamesAfter(const Parsed& parsed, std::size_t folders) {
  return std::vector<std::string>(parsed.Positional.begin() + static_cast<std::ptrdiff_t>(folders),
                                  parsed.Positional.end());
}

// No field is set for --quiet here; it reaches the command only through the LoudnessScope that
// RunCommand holds while this runs. RunStamp relies on the same.
int RunList(const Parsed& parsed) {
  ListOptions options;
  ReadMediumOptions(parsed, options);
  options.Json = parsed.Has("--json");
  options.Sizes = parsed.Has("--sizes");
  options.Names = NamesAfter(parsed, 1);
  return List(options);
}

// --quiet is passed on as a field, but --verbose is not: LoudnessOf has already turned it into the
// loudness that RunCommand sets.
int RunVerify(const Parsed& parsed) {
  VerifyOptions options;
  ReadMediumOptions(parsed, options);
  options.Json = parsed.Has("--json");
  options.Quiet = parsed.Has("--quiet");
  options.Jobs = Jobs(parsed);
  options.Complete = parsed.Has("--complete");
  return Verify(options);
}

// The target is Positional[1] and the names begin at index 2, in line with the 2 folders of the
// extract row.
int RunExtract(const Parsed& parsed) {
  ExtractOptions options;
  ReadMediumOptions(parsed, options);
  options.Target = parsed.Positional[1];
  options.Force = parsed.Has("--force");
  options.Quiet = parsed.Has("--quiet");
  options.Json = parsed.Has("--json");
  options.Names = NamesAfter(parsed, 2);
  options.Jobs = Jobs(parsed);
  return Extract(options);
}

int RunStamp(const Parsed& parsed) {
  // The row says that --output takes a value, not that it has to be there, so its absence is
  // caught here.
  if (!parsed.Has("--output")) throw UsageError(parsed.Command, "-o OUTPUT is missing");
  StampOptions options;
  options.Launcher = parsed.Positional[0];
  options.Profile = parsed.Positional[1];
  options.Output = parsed.Get("--output");
  options.Seal = parsed.Has("--seal");
  options.Json = parsed.Has("--json");
  return Stamp(options);
}

// Rules that several commands share. They have to stay above kCommands: these objects are
// initialised in the order they are defined, and the rows copy them while the table is being
// built.
const OptionRule kCodePage{"--codepage", "", true};
const OptionRule kQuiet{"--quiet", "-q", false};
const OptionRule kForce{"--force", "-f", false};
const OptionRule kJson{"--json", "", false};
const OptionRule kVerbose{"--verbose", "-v", false};
const OptionRule kJobs{"--jobs", "", true};

// Each row gives name, help, options, folder count, whether names may follow, and the function to
// run. RunCommand and IsCommand both search this table, so a new row is at once known to the
// parser and to the JSON error report; kToolHelp has to be extended by hand.
const CommandRow kCommands[] = {
    {"create",
     kCreateHelp,
     {{"--output", "-o", true},
      {"--title", "", true},
      {"--level", "", true},
      kJobs,
      {"--block-file", "", true},
      {"--follow-links", "", false},
      {"--profile", "", true},
      {"--launcher", "", true},
      {"--single-file", "", true},
      {"--seal", "", false},
      kForce,
      kCodePage,
      kQuiet,
      kVerbose,
      kJson},
     1,
     false,
     RunCreate},
    {"list", kListHelp, {kJson, {"--sizes", "", false}, kCodePage, kQuiet}, 1, true, RunList},
    {"verify",
     kVerifyHelp,
     {{"--complete", "", false}, kJson, kJobs, kCodePage, kQuiet, kVerbose},
     1,
     false,
     RunVerify},
    {"extract",
     kExtractHelp,
     {kForce, kJson, kJobs, kCodePage, kQuiet, kVerbose},
     2,
     true,
     RunExtract},
    {"stamp",
     kStampHelp,
     {{"--output", "-o", true}, {"--seal", "", false}, kJson, kQuiet},
     2,
     false,
     RunStamp,
     "file"},
};

// Runs the row whose name matches exactly and returns its exit status; an unknown command raises
// UsageError with an empty command name, so the hint leads to the general help.
int RunCommand(const std::string& command, const std::vector<std::string>& arguments) {
  for (const CommandRow& row : kCommands) {
    if (command != row.Name) continue;
    const Parsed parsed = Parse(row, arguments);
    // Comes before LoudnessOf and the Run function, since Parse lets a call with --help through
    // without its folders and the Run functions would index arguments that are not there.
    if (parsed.Help) {
      os::utf8::WriteOut(row.Help);
      return kDoneStatus;
    }
    // Has to be a named object: the loudness is meant to hold until row.Run returns, and a
    // temporary would end with this statement.
    const LoudnessScope loudness(LoudnessOf(parsed));
    // Quiet, standard output stays empty, JSON or not.
    WantJson(parsed.Has("--json") && !parsed.Has("--quiet"));
    return row.Run(parsed);
  }
  throw UsageError("", "unknown command \"" + command + "\"");
}

// Before the arguments are parsed, whether an error should be told in JSON too: a guess from the
// words alone, which the parsed options then settle.
bool Given(const std::vector<std::string>& arguments,
           std::initializer_list<const char*> spellings) {
  for (const std::string& argument : arguments) {
    // Words after "--" are positional, so a "--json" among them is a name and not the option.
    if (argument == "--") return false;
    for (const char* spelling : spellings) {
      // Compares whole words without knowing which of them are option values: in "create src
      // --title --json" it finds --json, although Parse takes it as the title. RunCommand replaces
      // the guess once parsing has succeeded.
      if (argument == spelling) return true;
    }
  }
  return false;
}

bool IsCommand(const std::string& name) {
  for (const CommandRow& row : kCommands) {
    if (name == row.Name) return true;
  }
  return false;
}

// A failure in a form that both outputs can use: Tell writes it as text and JsonFailure as an
// object. The status starts as the one for usage errors and unexpected failures, so only
// cv::Failure has to change it.
struct FailureReport {
  int Status = kUsageOrUnexpectedStatus;
  std::vector<std::string> Lines;  // what is said, each line without "cvpack: "
  std::string Hint;                // where to read more, for a usage error
};

// Splits a message at its line feeds, so that each line gets its own prefix from Complain and its
// own element in the JSON list. A prefix already there is removed, or it would appear twice:
// "a\ncvpack: b" becomes "a" and "b". Empty text still gives one empty line.
void AddLines(FailureReport& report, const std::string& text) {
  const std::string prefix = "cvpack: ";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    // When no line feed is left, end is npos, which as a count means the rest of the text.
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    report.Lines.push_back(line);
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

// Inside a catch block: what the exception being handled says, and the status that goes with it.
// Every exception has one, so none ends the tool without a word.
FailureReport DescribeCurrentFailure() {
  FailureReport report;
  try {
    // Rethrows the exception in hand so that its type can be sorted out here, in one place for
    // both callers. With no exception being handled, this would end the program. The first handler
    // that fits wins, so std::exception has to stay below the types derived from it, such as
    // UsageError.
    throw;
  } catch (const UsageError& error) {
    AddLines(report, error.what());
    // For the command "list" this reads "'cvpack list --help' tells more"; without a command it is
    // "'cvpack --help' tells more".
    report.Hint =
        "'cvpack " + (error.Command().empty() ? "" : error.Command() + " ") + "--help' tells more";
  } catch (const cv::Failure& failure) {
    report.Status = kFailedStatus;
    AddLines(report, failure.what());
  } catch (const std::bad_alloc&) {
    // Pushed directly instead of through AddLines, as the text is a single line without a prefix.
    report.Lines.push_back("out of memory");
  } catch (const std::exception& error) {
    // Nothing of ours raises these (a thread that cannot start, a broken library): the tool
    // still ends with a reason instead of an abort.
    AddLines(report, std::string("unexpected failure: ") + error.what());
  } catch (...) {
    report.Lines.push_back("unexpected failure");
  }
  return report;
}

// Writes the lines and then the hint to standard error, and returns the status so that callers can
// end with it directly.
int Tell(const FailureReport& report) {
  for (const std::string& line : report.Lines) Complain(line);
  if (!report.Hint.empty()) Complain(report.Hint);
  return report.Status;
}

// The command is named only if it is a real one: "cvpack --json" yields null there, with the
// unknown command in the errors. The hint is left out and appears only on standard error.
std::string JsonFailure(const std::string& command, const FailureReport& report) {
  return "{\n  \"command\": " + (IsCommand(command) ? JsonString(command) : "null") +
         ",\n  \"ok\": false,\n  \"exit_status\": " + std::to_string(report.Status) +
         ",\n  \"errors\": " + JsonList(report.Lines) + "\n}\n";
}

}  // namespace

// The one place that puts "cvpack: " before a message; callers pass the text without it, as a
// single line.
void Complain(const std::string& message) {
  os::utf8::WriteErr("cvpack: " + message + "\n");
}

// The first word has to be the command, or one of the tool-wide words below; options cannot come
// before it, so "cvpack -q list" fails with "-q" as an unknown command. Exceptions from the
// commands end here as a status.
int RunCvpack(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    // A call without arguments is a usage error, so the help goes to standard error and the status
    // is not success; when help is asked for, it goes to standard output.
    os::utf8::WriteErr(kToolHelp);
    return kUsageOrUnexpectedStatus;
  }
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h" || command == "help") {
    os::utf8::WriteOut(kToolHelp);
    return kDoneStatus;
  }
  if (command == "--version") {
    os::utf8::WriteOut("cvpack " CVPACK_VERSION "\n");
    return kDoneStatus;
  }
  // Declared outside the try block, so it still exists in the handler that asks JsonWanted; the
  // loudness set in RunCommand has already been undone by then.
  const JsonScope json(Given(arguments, {"--json"}) && !Given(arguments, {"-q", "--quiet"}));
  try {
    return RunCommand(command, std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  } catch (...) {
    const FailureReport report = DescribeCurrentFailure();
    // Once a command has begun its output, a second object after it would leave standard output
    // unreadable as JSON, so the failure is then told on standard error alone. Tell writes there
    // in either case.
    if (JsonWanted() && !OutputBegun()) os::utf8::WriteOut(JsonFailure(command, report));
    return Tell(report);
  }
}

// To be called from within a catch block, as DescribeCurrentFailure rethrows. Unlike the handler
// in RunCvpack, it writes no JSON.
int ReportCurrentFailure() {
  return Tell(DescribeCurrentFailure());
}

}  // namespace cvpack
