// Scratch folders and files for tests, through std::filesystem (not the code under test).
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

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void SetReadOnly(const std::string& path, bool readOnly);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);

}  // namespace cvtest
