# Sourced by the scripts that start Wine: use_wine_for ARCH (i686 or x86_64) sets this shell's
# environment so that wine, wineboot, winepath and wineserver run that kind of program. x86-64
# runs under wine64 in a 64-bit prefix; i686 gets a plain 32-bit prefix, which Wine makes only when
# asked once wine64 is installed beside wine32.
use_wine_for() {
  if [ "$1" = x86_64 ]; then
    PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")/wine64" && pwd):$PATH"
    export PATH WINEARCH=win64
  else
    export WINEARCH=win32
  fi
}
