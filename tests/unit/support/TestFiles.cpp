#include "support/TestFiles.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <algorithm>

namespace fs = std::filesystem;

namespace cvtest {

namespace {

// Path is a narrow string or a std::filesystem::path made from UTF-8; shown names the file in
// failures.
template <typename Path>
void WriteAt(const Path& path, const std::string& shown, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + shown);
}

template <typename Path>
std::string ReadAt(const Path& path, const std::string& shown) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + shown);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> SortedNames(const fs::path& folder, bool utf8) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path name = entry.path().filename();
    names.push_back(utf8 ? name.u8string() : name.string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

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

std::string ScratchFolder::Utf8(const std::string& name) const {
  return (path_ / fs::u8path(name)).u8string();
}

std::string ScratchFolder::Utf8Folder(const std::string& name) const {
  fs::create_directories(path_ / fs::u8path(name));
  return Utf8(name);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  WriteAt(path, path, bytes);
}

std::string ReadBytes(const std::string& path) {
  return ReadAt(path, path);
}

void SetReadOnly(const std::string& path, bool readOnly) {
  fs::permissions(path, fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

std::vector<std::string> ListFolder(const std::string& path) {
  return SortedNames(path, false);
}

namespace utf8 {

void WriteBytes(const std::string& path, const std::string& bytes) {
  WriteAt(fs::u8path(path), path, bytes);
}

std::string ReadBytes(const std::string& path) {
  return ReadAt(fs::u8path(path), path);
}

std::string Listing(const std::string& folder) {
  std::string listing;
  for (const std::string& name : SortedNames(fs::u8path(folder), true)) {
    listing += (listing.empty() ? "" : " ") + name;
  }
  return listing;
}

}  // namespace utf8

}  // namespace cvtest
