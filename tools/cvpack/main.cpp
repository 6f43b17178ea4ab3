// cvpack: makes, lists, checks and unpacks the packages of installation media.
#include "Commands.h"
#include "Host.h"

int main(int argc, char** argv) {
  return cvpack::RunCvpack(cvpack::host::Arguments(argc, argv));
}
