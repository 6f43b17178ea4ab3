#include "core/RunLog.h"

#include <ctime>

#include "os/AnsiFace.h"

namespace cv {

RunLog::RunLog(const std::u16string& path) {
  if (!path.empty()) path_ = os::ExpandEnvironment(path);
}

void RunLog::Line(const std::string& text) const noexcept {
  if (path_.empty()) return;
  try {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr || std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S ", local) == 0) {
      stamp[0] = '\0';
    }
    // CR LF: the line end every Windows editor shows as one.
    os::AppendToFile(path_, stamp + os::AnsiToUtf8(text) + "\r\n");
  } catch (...) {
    // Out of memory for the line: the run goes on without it.
  }
}

}  // namespace cv
