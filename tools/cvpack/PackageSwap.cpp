#include "cvpack/PackageSwap.h"

#include <map>
#include <set>

#include "base/UpperAscii.h"
#include "core/PackageFormat.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

constexpr const char* kPackageNames[] = {cv::kCatalogueName, cv::kPayloadName, cv::kBlockFileName};
const std::string kOurs = ".cvpack-";

bool IsPackageName(const std::string& name) {
  const std::string upper = cv::UpperAscii(name);
  for (const char* packageName : kPackageNames) {
    if (upper == cv::UpperAscii(packageName)) return true;
  }
  return false;
}

// A name that one of our runs gives its files: ".cvpack-" + process id + "." + Rest.
struct OurName {
  std::string Process;
  std::string Rest;
};

bool ParseOurName(const std::string& fileName, OurName& name) {
  if (fileName.rfind(kOurs, 0) != 0) return false;
  const std::size_t dot = fileName.find('.', kOurs.size());
  if (dot == std::string::npos || dot == kOurs.size()) return false;
  name.Process = fileName.substr(kOurs.size(), dot - kOurs.size());
  if (name.Process.find_first_not_of("0123456789") != std::string::npos) return false;
  name.Rest = fileName.substr(dot + 1);
  return true;
}

struct Move {
  std::string From;
  std::string To;
};

std::string MarkName(const std::string& prefix) {
  return prefix + "swap";
}

// Moves every file of the earlier package aside, each step noted in done as soon as it is made.
void MoveEarlierAside(const std::string& medium, const std::string& prefix,
                      std::vector<Move>& done) {
  for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(medium)) {
    if (entry.Kind != os::utf8::EntryKind::kFile || !IsPackageName(entry.Name)) continue;
    const Move move{os::utf8::Join(medium, entry.Name), prefix + "old." + entry.Name};
    os::utf8::MoveOver(move.From, move.To);
    done.push_back(move);
  }
}

// The earlier files moved aside, then the mark: the swap is over.
void RemoveEarlierAndMark(const std::string& medium, const std::string& prefix) {
  const std::string aside = prefix + "old.";
  for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(medium)) {
    const std::string path = os::utf8::Join(medium, entry.Name);
    if (path.rfind(aside, 0) == 0) os::utf8::RemoveFile(path);
  }
  os::utf8::RemoveFile(MarkName(prefix));
}

// Goes on with the swap whose mark prefix + "swap" is there, from wherever it stopped.
void FinishSwap(const std::string& medium, const std::string& prefix) {
  std::vector<std::string> waiting;
  for (const char* name : kPackageNames) {
    if (os::utf8::IsFile(NewFileName(prefix, name))) waiting.push_back(name);
  }
  std::vector<Move> done;
  if (waiting.size() == std::size(kPackageNames)) MoveEarlierAside(medium, prefix, done);
  for (const std::string& name : waiting) {
    os::utf8::MoveOver(NewFileName(prefix, name), os::utf8::Join(medium, name));
  }
  os::utf8::FlushFolder(medium);
  RemoveEarlierAndMark(medium, prefix);
}

}  // namespace

std::string NewFileName(const std::string& prefix, const std::string& name) {
  return prefix + "new." + name;
}

void SwapPackage(const std::string& medium, const std::string& prefix,
                 const std::vector<NewPackageFile>& files) {
  const std::string mark = MarkName(prefix);
  {
    // The new files are on the disk already; the mark must be too before anything is moved, so
    // that no earlier file is ever aside without it.
    os::utf8::File file = os::utf8::File::CreateNew(mark);
    if (!file.IsOpen()) throw cv::Failure("cannot create " + mark + ": it exists");
    file.Flush();
    file.Close();
    os::utf8::FlushFolder(medium);
  }
  std::vector<Move> done;
  try {
    MoveEarlierAside(medium, prefix, done);
    for (const NewPackageFile& file : files) {
      const Move move{file.File->Path(), os::utf8::Join(medium, file.Name)};
      os::utf8::MoveOver(move.From, move.To);
      done.push_back(move);
    }
    os::utf8::FlushFolder(medium);
  } catch (const cv::Failure& failure) {
    for (auto move = done.rbegin(); move != done.rend(); ++move) {
      try {
        os::utf8::MoveOver(move->To, move->From);
      } catch (const cv::Failure& undo) {
        // Stopped here, the folder is in a state the swap passed through, which the mark
        // describes: the new files that still wait must stay for the next create to finish.
        for (const NewPackageFile& file : files) file.File->Leave();
        throw cv::Failure(std::string(failure.what()) +
                          "; putting the earlier package back failed too: " + undo.what() +
                          "; the next cvpack create into " + medium +
                          " puts the new package in place first");
      }
    }
    os::utf8::RemoveFile(mark);
    throw;
  }
  RemoveEarlierAndMark(medium, prefix);
}

std::vector<std::string> FinishStoppedSwaps(const std::string& medium) {
  if (!os::utf8::IsFolder(medium)) return {};
  // This run has made nothing here yet: names of its own process id are a dead one's that had
  // the same id.
  std::set<std::string> marked;
  for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(medium)) {
    OurName name;
    if (ParseOurName(entry.Name, name) && name.Rest == "swap") {
      marked.insert(name.Process);
    }
  }
  std::vector<std::string> done;
  for (const std::string& process : marked) {
    FinishSwap(medium, os::utf8::Join(medium, kOurs + process + "."));
    done.push_back("put in place the new package of a cvpack create (process " + process +
                   ") that was stopped while it replaced the earlier one");
  }
  std::map<std::string, int> removed;
  for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(medium)) {
    OurName name;
    if (!ParseOurName(entry.Name, name) || LeftoverKind(entry.Name).empty()) {
      continue;
    }
    const std::string path = os::utf8::Join(medium, entry.Name);
    if (!os::utf8::RemoveFile(path)) throw cv::Failure("cannot remove " + path);
    ++removed[name.Process];
  }
  for (const auto& [process, count] : removed) {
    done.push_back("removed " + std::to_string(count) + " file" + (count == 1 ? "" : "s") +
                   " left by a cvpack run (process " + process + ") that was stopped");
  }
  return done;
}

std::string LeftoverKind(const std::string& fileName) {
  OurName name;
  if (!ParseOurName(fileName, name)) return {};
  const std::string& rest = name.Rest;
  const std::string prefix = kOurs + name.Process + ".";
  if (rest == "swap") {
    return "the mark of a cvpack create that was stopped while it replaced the package; the new "
           "package was whole: the next cvpack create into this folder finishes putting it in "
           "place (" +
           prefix + "new.* in, " + prefix + "old.* removed)";
  }
  if (rest.rfind("old.", 0) == 0 && IsPackageName(rest.substr(4))) {
    return "the earlier " + rest.substr(4) +
           ", moved aside by a cvpack create that did not finish; the next cvpack create into "
           "this folder removes it";
  }
  if (rest.rfind("new.", 0) == 0 && IsPackageName(rest.substr(4))) {
    return "a new " + rest.substr(4) +
           " of a cvpack create that did not finish; the next cvpack create into this folder "
           "puts it in place if " +
           prefix + "swap is beside it, and otherwise removes it (it may be incomplete)";
  }
  if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".tmp") == 0) {
    return "a temporary file of a cvpack run that did not finish; the next cvpack create into "
           "this folder removes it";
  }
  return {};
}

}  // namespace cvpack
