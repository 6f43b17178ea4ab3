/*
 * Gives tests a temporary folder of their own and plain byte-for-byte file access. The folder is
 * made in the constructor and removed in the destructor. The read and write helpers throw when a
 * file cannot be used, so a broken setup stops the test.
 */
#include "support/TestFiles.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <algorithm>

namespace fs = std::filesystem;

namespace cvtest {

ScratchFolder::ScratchFolder() {
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("cvtest-" + std::to_string(device()));
    // create_directory gives false when the folder already exists, so a number in use leads to
    // another draw and no two tests share a folder.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made");
}

ScratchFolder::~ScratchFolder() {
  // The error_code overloads report through this variable instead of throwing, which a destructor
  // must not do.
  std::error_code ignored;
  // Read-only files left by a test must not keep the folder alive.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Text() const {
  std::string text = path_.string();
  const char separator = static_cast<char>(fs::path::preferred_separator);
  if (text.back() != separator) text += separator;
  return text;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream stays failed after an unsuccessful open, so this one check covers opening and
  // writing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void SetReadOnly(const std::string& path, bool readOnly) {
  fs::permissions(path, fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cvtest
