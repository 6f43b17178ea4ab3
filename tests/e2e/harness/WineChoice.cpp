#include "WineChoice.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "Config.h"
#include "Errors.h"
#include "Subprocess.h"

namespace e2e {

namespace {

std::uint32_t Little(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

const std::string& HostWineArchitecture() {
  static const std::string answer = [] {
    const ToolResult host =
        RunTool({std::string(CV_SOURCE_DIR) + "/scripts/wine-host"}, {}, Milliseconds(20000));
    return host.output.substr(0, host.output.find('\n'));
  }();
  return answer;
}

std::string PeArchitecture(const std::string& program) {
  std::ifstream file(program, std::ios::binary);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  // The DOS header's e_lfanew (offset 0x3C) leads to "PE\0\0" and the machine field after it.
  if (head.size() >= 0x40 && head.compare(0, 2, "MZ") == 0) {
    const std::size_t pe = Little(head, 0x3C, 4);
    if (pe + 6 <= head.size() && head.compare(pe, 4, std::string("PE\0\0", 4)) == 0) {
      switch (Little(head, pe + 4, 2)) {
        case 0x014C:
          return "i686";
        case 0x8664:
          return "x86_64";
        default:
          break;
      }
    }
  }
  return {};
}

std::string WinArchitecture() {
  const std::string program = WinProgram("probe.exe");
  const std::string architecture = PeArchitecture(program);
  if (architecture.empty()) {
    throw HarnessError(program + " is neither an i386 nor an AMD64 Windows program");
  }
  return architecture;
}

void UseWineOfTheBuild() {
  const std::string architecture = WinArchitecture();
  const std::string scripts = std::string(CV_SOURCE_DIR) + "/scripts";
  if (architecture == "x86_64") {
    const char* path = std::getenv("PATH");
    const std::string wine64 = scripts + "/wine64";
    setenv("PATH", (wine64 + (path ? ":" + std::string(path) : "")).c_str(), 1);
    setenv("WINEARCH", "win64", 1);
    setenv("WINELOADER", "/usr/lib/wine/wine64", 1);
  } else if (HostWineArchitecture() != "i686") {
    throw HarnessError("the Windows programs in " + WinBinFolder() +
                       " are i686, and this host runs no 32-bit x86 code: CV_WIN_BIN must name "
                       "the bin folder of an x86-64 tree");
  } else {
    // With wine64 installed, Wine makes a new prefix a 64-bit one with a 32-bit side (syswow64)
    // even for the 32-bit loader; the i686 programs get a plain 32-bit Windows, as before.
    setenv("WINEARCH", "win32", 1);
  }
}

}  // namespace e2e
