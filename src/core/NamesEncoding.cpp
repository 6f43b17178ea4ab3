#include "core/NamesEncoding.h"

#include <vector>

#include "core/LauncherState.h"
#include "core/LauncherTexts.h"
#include "core/Profile.h"
#include "os/AnsiFace.h"
#include "os/Program.h"

namespace cv {

void ChooseNamesEncoding() {
  std::uint32_t codePage = 0;
  const std::vector<std::uint8_t> bytes = os::ProgramResource(kProfileResource);
  if (!bytes.empty()) {
    try {
      codePage = ParseProfile(bytes.data(), bytes.size()).NamesCodePage;
    } catch (const Failure&) {
      // Malformed: nothing of it is trusted, its code page neither.
    }
  }
  UseNamesCodePage(codePage);
}

void UseNamesCodePage(std::uint32_t codePage) {
  Launcher().NamesCodePage = codePage;
  os::UseUtf8Names(codePage != 0);
}

std::optional<std::string> PackageTextForFiles(const std::string& bytes) {
  const std::uint32_t codePage = Launcher().NamesCodePage;
  if (codePage == 0) return bytes;
  std::string utf8;
  if (!os::CodePageToUtf8(bytes, codePage, utf8)) return std::nullopt;
  return utf8;
}

std::string NotInNamesCodePage() {
  return "it is no text in code page " + std::to_string(Launcher().NamesCodePage) +
         ", the code page of the package's names";
}

}  // namespace cv
