/*
 * Builds the one state object at the first call, then shares it.
 */
#include "core/LauncherState.h"

namespace cv {

LauncherState& Launcher() {
  static LauncherState state;
  return state;
}

}  // namespace cv
