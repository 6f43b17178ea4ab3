// What create asks of a source file besides its bytes: whether it stayed put while it was read,
// and whether a link leads out of the source folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace cvpack {

// A file's size and modification time, taken before it is read and again after: a file that
// another program writes meanwhile would be packed half old, half new, under one Adler-32 that
// matches neither. Reading it twice would tell more and cost a second read of every byte.
struct FileStamp {
  std::int64_t Size = 0;
  std::filesystem::file_time_type Modified;

  bool operator==(const FileStamp& other) const {
    return Size == other.Size && Modified == other.Modified;
  }
};

// Of the file path leads to (links followed); raises cv::Failure when it cannot be read.
FileStamp StampOf(const std::string& path);

// Empty unless path is a symbolic link whose target lies outside folder; then why it is refused,
// path first. A link inside the folder is packed as the file it leads to.
std::string LinkOutOfFolder(const std::string& folder, const std::string& path);

}  // namespace cvpack
