/*
 * Builds uniquely named folders under the system's temporary directory and reads, writes and lists
 * files by UTF-8 path. A folder lives as long as its Scratch object, so paths from Path and Folder
 * lead nowhere afterwards.
 */
#include "Scratch.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace cvpack::test {
namespace {

std::filesystem::path FromUtf8(const std::string& path) {
  return std::filesystem::u8path(path);
}

}  // namespace

Scratch::Scratch() {
  // Shared by all objects in the process, so two made on the same clock tick still get different
  // names.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  root_ = std::filesystem::temp_directory_path() /
          ("cvpack-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(root_);
}

Scratch::~Scratch() {
  // With an error code remove_all reports failure without throwing filesystem_error, which would
  // end the program if it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string Scratch::Path(const std::string& name) const {
  return (root_ / FromUtf8(name)).u8string();
}

std::string Scratch::Folder(const std::string& name) const {
  std::filesystem::create_directories(root_ / FromUtf8(name));
  return Path(name);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // An empty file inserts nothing and sets failbit on bytes, yet str() still returns "".
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Listing(const std::string& folder) {
  // directory_iterator has no set order; the set sorts, so b and a list as "a b".
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FromUtf8(folder))) {
    names.insert(entry.path().filename().u8string());
  }
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

}  // namespace cvpack::test
