// cvpack: makes, lists, checks and unpacks the packages of installation media.
#include "cvpack/Commands.h"
#include "os/os_utf8.h"

int main(int argc, char** argv) {
  return cvpack::RunCvpack(os::utf8::Arguments(argc, argv));
}
