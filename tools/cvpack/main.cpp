// cvpack: makes, lists, checks and unpacks the packages of installation media.
#include "cvpack/Commands.h"
#include "os/Utf8Face.h"

int main(int argc, char** argv) {
  // First, before any thread starts (Utf8Face.h): an interrupt then removes the temporary files
  // and the entry being written.
  os::utf8::HandleInterrupts();
  return cvpack::RunCvpack(os::utf8::Arguments(argc, argv));
}
