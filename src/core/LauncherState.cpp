#include "core/LauncherState.h"

namespace cv {

LauncherState& Launcher() {
  static LauncherState state;
  return state;
}

void ResetLauncherState() {
  Launcher() = LauncherState();
}

}  // namespace cv
