// The other yardstick of the extraction benchmarks: every entry's stream read whole and inflated
// in one call of libdeflate, which checks the stream's Adler-32 against its trailer; the trailer is
// compared with the catalogue's. Nothing is written: this is what inflating alone costs when it
// is done as fast as this machine does it.
//
//   whole_loop MEDIUM_FOLDER
//
// Exit status 0 when every entry inflated and matched, 1 otherwise.
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecord = 93;

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
         static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "whole_loop: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: whole_loop MEDIUM_FOLDER");
  const std::string medium = std::string(argv[1]) + "/";
  FILE* lst = std::fopen((medium + "_SETUP.LST").c_str(), "rb");
  if (lst == nullptr) return Fail("no catalogue in " + medium);
  std::vector<unsigned char> catalogue;
  unsigned char block[16384];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, lst)) != 0;) {
    catalogue.insert(catalogue.end(), block, block + n);
  }
  std::fclose(lst);
  if (catalogue.size() < 4) return Fail("no catalogue in " + medium);
  const std::uint32_t count = Le32(catalogue.data() + catalogue.size() - 4);
  if (catalogue.size() < std::size_t{count} * kRecord + 4) return Fail("short catalogue");
  FILE* payload = std::fopen((medium + "_SETUP.z").c_str(), "rb");
  if (payload == nullptr) return Fail("no payload in " + medium);

  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) return Fail("out of memory");
  std::vector<unsigned char> in, out(1 << 20);
  for (std::uint32_t k = 0; k < count; ++k) {
    const unsigned char* record = catalogue.data() + std::size_t{k} * kRecord;
    const std::string name(reinterpret_cast<const char*>(record + 1), record[0]);
    const std::uint32_t packed = Le32(record + 81);
    const std::uint32_t adler = Le32(record + 85);
    in.resize(packed);
    if (std::fread(in.data(), 1, packed, payload) != packed) return Fail("short payload");
    // The plain size is not in the catalogue: the buffer grows until the entry fits.
    for (;;) {
      std::size_t used = 0, made = 0;
      const libdeflate_result result = libdeflate_zlib_decompress_ex(
          decompressor, in.data(), in.size(), out.data(), out.size(), &used, &made);
      if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        out.resize(out.size() * 2);
        continue;
      }
      if (result != LIBDEFLATE_SUCCESS || used < 4) return Fail("bad stream in " + name);
      if (Be32(in.data() + used - 4) != adler) return Fail("checksum of " + name);
      break;
    }
  }
  libdeflate_free_decompressor(decompressor);
  std::fclose(payload);
  return 0;
}
