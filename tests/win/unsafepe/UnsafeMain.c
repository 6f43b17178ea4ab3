/* A program as the shipped ones must never be: it imports zlib1.dll and is linked without
   randomisation, no-execute data, terminal-server awareness or relocations. scripts/check-pe
   must name every one of these faults. */
#include <stdio.h>
#include <zlib.h>

int main(void) {
  printf("%lu\n", adler32(1, Z_NULL, 0));
  return 0;
}
