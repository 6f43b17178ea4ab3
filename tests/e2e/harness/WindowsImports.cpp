/*
 * Runs scripts/check-pe on a program's imports and turns a non-zero exit status into a
 * HarnessError that carries the script's output.
 */
#include "WindowsImports.h"

#include <filesystem>

#include "Errors.h"
#include "Subprocess.h"

namespace e2e {

void CheckWindowsImports(const std::string& unixPath) {
  // A folder also returns here, unchecked.
  if (!std::filesystem::is_regular_file(unixPath)) return;
  const ToolResult result =
      RunTool({std::string(CV_SOURCE_DIR) + "/scripts/check-pe", "--imports-only", unixPath}, {},
              Milliseconds(20000), false);
  if (result.status != 0) {
    throw HarnessError("Windows would not load this program as it is loaded under Wine:\n" +
                       result.output);
  }
}

}  // namespace e2e
