// Scratch folders and files for tests, through std::filesystem (not the code under test). Paths
// are narrow strings as the launcher's face takes them (the system code page on Windows); the
// utf8 ones below are for cvpack's face, which takes UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cvtest {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as the launcher writes paths: native separators, with a trailing one.
  std::string Text() const;
  std::string Join(const std::string& name) const { return (path_ / name).string(); }
  // name (UTF-8) inside the folder, as UTF-8.
  std::string Utf8(const std::string& name) const;
  // Makes the folder name (UTF-8) inside the folder and returns Utf8(name).
  std::string Utf8Folder(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void SetReadOnly(const std::string& path, bool readOnly);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);

// The same for UTF-8 paths.
namespace utf8 {
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Names of the entries of a folder, sorted, with a space between each two.
std::string Listing(const std::string& folder);
}  // namespace utf8

}  // namespace cvtest
