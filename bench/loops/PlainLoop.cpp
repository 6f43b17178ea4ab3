// The yardstick of the extraction benchmarks: the plainest loop that does the launcher's job on a
// package, with nothing of ours in it. The catalogue is read at once, every entry's stream is fed
// to zlib from the payload 16 KiB at a time and each 16 KiB of output written with the C
// library's stdio, and the stream's own Adler-32 (which zlib keeps and checks against the
// trailer) is compared with the catalogue's.
//
//   plain_loop MEDIUM_FOLDER TARGET_FOLDER   inflate and write every entry
//   plain_loop MEDIUM_FOLDER --no-write      inflate only
//
// Exit status 0 when every entry inflated and matched, 1 otherwise.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 16384;
constexpr std::size_t kRecord = 93;

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::vector<unsigned char> ReadWhole(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  unsigned char buffer[kBlock];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) != 0;) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(file);
  return bytes;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "plain_loop: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: plain_loop MEDIUM_FOLDER (TARGET_FOLDER | --no-write)");
  const std::string medium = std::string(argv[1]) + "/";
  const std::string target = argv[2];
  const bool write = target != "--no-write";

  const std::vector<unsigned char> catalogue = ReadWhole(medium + "_SETUP.LST");
  if (catalogue.size() < 4) return Fail("no catalogue in " + medium);
  const std::uint32_t count = Le32(catalogue.data() + catalogue.size() - 4);
  if (catalogue.size() < std::size_t{count} * kRecord + 4) return Fail("short catalogue");
  FILE* payload = std::fopen((medium + "_SETUP.z").c_str(), "rb");
  if (payload == nullptr) return Fail("no payload in " + medium);

  static unsigned char in[kBlock];
  static unsigned char out[kBlock];
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Fail("inflateInit");
  for (std::uint32_t k = 0; k < count; ++k) {
    const unsigned char* record = catalogue.data() + std::size_t{k} * kRecord;
    const std::string name(reinterpret_cast<const char*>(record + 1), record[0]);
    std::uint32_t remaining = Le32(record + 81);
    const std::uint32_t adler = Le32(record + 85);
    FILE* file = nullptr;
    if (write) {
      file = std::fopen((target + "/" + name).c_str(), "wb");
      if (file == nullptr) return Fail("cannot create " + name);
    }
    inflateReset(&stream);
    int answer = Z_OK;
    while (remaining != 0 && answer != Z_STREAM_END) {
      const std::size_t ask = remaining < kBlock ? remaining : kBlock;
      if (std::fread(in, 1, ask, payload) != ask) return Fail("short payload");
      remaining -= static_cast<std::uint32_t>(ask);
      stream.next_in = in;
      stream.avail_in = static_cast<uInt>(ask);
      do {
        stream.next_out = out;
        stream.avail_out = kBlock;
        answer = inflate(&stream, Z_NO_FLUSH);
        if (answer != Z_OK && answer != Z_STREAM_END && answer != Z_BUF_ERROR) {
          return Fail("bad stream in " + name);
        }
        const std::size_t produced = kBlock - stream.avail_out;
        if (file != nullptr && std::fwrite(out, 1, produced, file) != produced) {
          return Fail("cannot write " + name);
        }
      } while (stream.avail_out == 0 && answer != Z_STREAM_END);
    }
    if (remaining != 0) std::fseek(payload, static_cast<long>(remaining), SEEK_CUR);
    if (answer != Z_STREAM_END || stream.adler != adler) return Fail("checksum of " + name);
    if (file != nullptr && std::fclose(file) != 0) return Fail("cannot close " + name);
  }
  inflateEnd(&stream);
  std::fclose(payload);
  return 0;
}
