// One scratch file for a fuzzer's whole run, for the readers that take a path: made at the first
// call and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cvfuzz {

inline std::string& ScratchFileName() {
  static std::string name;
  return name;
}

inline void RemoveScratchFile() {
  unlink(ScratchFileName().c_str());
}

// stem names the fuzzer, e.g. "catalogue".
inline const std::string& ScratchPath(const char* stem) {
  std::string& name = ScratchFileName();
  if (name.empty()) {
    std::string pattern = std::string("/tmp/cv-") + stem + "-fuzz-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
      std::perror("cannot make the fuzzer's scratch file");
      std::abort();
    }
    close(fd);
    name = pattern;
    std::atexit(RemoveScratchFile);
  }
  return name;
}

}  // namespace cvfuzz
