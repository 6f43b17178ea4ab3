// What cvpack's host layer does the same way on every system: the rename seam of the tests. (The
// file class's ownership, exact read and write limit are os::OwnedFile's, shared with the
// launcher.)
#include "Host.h"

namespace cvpack::host {

namespace {

int RenamesBeforeTheFailure = -1;

}  // namespace

void FailOneRenameForTests(int count) {
  RenamesBeforeTheFailure = count;
}

bool RenameAllowed() {
  if (RenamesBeforeTheFailure < 0) return true;
  return RenamesBeforeTheFailure-- != 0;
}

}  // namespace cvpack::host
