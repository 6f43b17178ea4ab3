// The one reset of the core's test switches. It lives apart from the parts it resets so that the
// inflate allocation point, which cvpack and the benchmarks link, does not bring the launcher's
// state with it.
#include "core/TestSeams.h"

#include "core/LauncherState.h"
#include "os/AnsiFace.h"

namespace cv {

void ResetForTests() {
  ResetInflateAllocationForTests();
  Launcher() = LauncherState();
  os::UseUtf8Names(false);
}

}  // namespace cv
