/*
 * Asks the file system for a file's size and modification time, and whether a path is a link
 * leading outside a folder. StampOf raises its failures, while LinkOutOfFolder returns them as
 * text for the caller to act on.
 */
#include "cvpack/SourceFile.h"

#include <algorithm>
#include <system_error>

#include "base/Failure.h"
#include "core/PackageFormat.h"

namespace cvpack {
namespace {

// The names are UTF-8 on both systems; u8path widens them on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::u8path(utf8);
}

// Compares whole path components, not characters: /data/src2/a is not inside /data/src. The folder
// itself does not count as inside, since nothing of path is left over.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  const auto [stop, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return stop == folder.end() && rest != path.end();
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  std::error_code error;
  FileStamp stamp;
  const std::uintmax_t size = std::filesystem::file_size(PathOf(path), error);
  // Asked only when the size was read, so that this call cannot overwrite the first error.
  if (!error) stamp.Modified = std::filesystem::last_write_time(PathOf(path), error);
  if (error) throw cv::Failure("cannot read the size and time of " + path + ": " + error.message());
  stamp.Size = static_cast<std::int64_t>(size);
  return stamp;
}

std::string LinkOutOfFolder(const std::string& folder, const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, where status would follow it. What is no link, or
  // does not exist, ends here.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(PathOf(path), error))) return {};
  std::error_code baseError;
  // Both sides are resolved; otherwise a source folder itself reached through a link would make
  // links within it seem to lead outside.
  const std::filesystem::path base = std::filesystem::weakly_canonical(PathOf(folder), baseError);
  const std::filesystem::path target = std::filesystem::weakly_canonical(PathOf(path), error);
  if (error || baseError) {
    return path + " is a link that cannot be followed: " + (error ? error : baseError).message();
  }
  if (IsInside(base, target)) return {};
  return path + " is a link to " + target.u8string() +
         ", outside the source folder; --follow-links packs what it leads to";
}

}  // namespace cvpack
