// The inner setup program of the benchmark's normal run: it only ends, so what is measured is
// the launcher's own work around the hand-over.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return 0;
}
