// A scratch folder for the tests of cvpack, made and removed with std::filesystem, which is not
// the code under test. Paths are handed to cvpack as UTF-8, as its command line hands them.
#pragma once

#include <filesystem>
#include <string>

namespace cvpack::test {

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // name inside the folder, as UTF-8.
  std::string Path(const std::string& name) const;
  // Makes the folder name inside the scratch folder and returns its path.
  std::string Folder(const std::string& name) const;

 private:
  std::filesystem::path root_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Names in a folder, sorted.
std::string Listing(const std::string& folder);

}  // namespace cvpack::test
