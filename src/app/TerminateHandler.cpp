// The launcher's terminate handler. The C++ runtime's own one prints the type of an escaping
// exception on standard error, which a GUI program does not have, and to name the type it links
// the whole symbol demangler (about 46 KB of the launcher). Nothing escapes Launch and WinMain, so
// this is reached only by a fault; it ends the process as the runtime's handler would.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  std::abort();
}

}  // namespace __gnu_cxx
