#include "cvpack/PackageSwap.h"

#include "base/UpperAscii.h"
#include "core/PackageFormat.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

bool IsPackageName(const std::string& name) {
  const std::string upper = cv::UpperAscii(name);
  for (const char* packageName : {cv::kCatalogueName, cv::kPayloadName, cv::kBlockFileName}) {
    if (upper == cv::UpperAscii(packageName)) return true;
  }
  return false;
}

struct Move {
  std::string From;
  std::string To;
};

}  // namespace

std::string NewFileName(const std::string& prefix, const std::string& name) {
  return prefix + "new." + name;
}

void SwapPackage(const std::string& medium, const std::string& prefix,
                 const std::vector<NewPackageFile>& files) {
  std::vector<Move> done;
  std::vector<std::string> aside;
  try {
    for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(medium)) {
      if (entry.Kind != os::utf8::EntryKind::kFile || !IsPackageName(entry.Name)) continue;
      const Move move{os::utf8::Join(medium, entry.Name), prefix + "old." + entry.Name};
      os::utf8::MoveOver(move.From, move.To);
      done.push_back(move);
      aside.push_back(move.To);
    }
    for (const NewPackageFile& file : files) {
      const Move move{file.TempPath, os::utf8::Join(medium, file.Name)};
      os::utf8::MoveOver(move.From, move.To);
      done.push_back(move);
    }
    os::utf8::FlushFolder(medium);
  } catch (const cv::Failure& failure) {
    std::string stuck;
    for (auto move = done.rbegin(); move != done.rend(); ++move) {
      try {
        os::utf8::MoveOver(move->To, move->From);
      } catch (const cv::Failure& undo) {
        stuck += std::string(stuck.empty() ? "" : "; ") + undo.what();
      }
    }
    if (stuck.empty()) throw;
    throw cv::Failure(std::string(failure.what()) +
                      "; putting the earlier package back failed too: " + stuck +
                      " (its files are the ones named " + prefix + "old.*)");
  }
  for (const std::string& path : aside) os::utf8::RemoveFile(path);
}

std::string LeftoverKind(const std::string& fileName) {
  const std::string start = ".cvpack-";
  if (fileName.rfind(start, 0) != 0) return {};
  const std::size_t dot = fileName.find('.', start.size());
  if (dot == std::string::npos) return {};
  const std::string rest = fileName.substr(dot + 1);
  if (rest.rfind("old.", 0) == 0 && IsPackageName(rest.substr(4))) {
    return "the earlier " + rest.substr(4) + ", moved aside by a cvpack create that did not finish";
  }
  if (rest.rfind("new.", 0) == 0 && IsPackageName(rest.substr(4))) {
    // Written under this name from its first byte: a run stopped while packing leaves it short.
    return "a new " + rest.substr(4) +
           " of a cvpack create that did not finish (it may be incomplete)";
  }
  if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".tmp") == 0) {
    return "a temporary file of a cvpack run that did not finish";
  }
  return {};
}

}  // namespace cvpack
