#include "packwriter/JoinableDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/Failure.h"

namespace cv {
namespace {

class RawInflater {
 public:
  RawInflater() {
    const int rc = inflateInit2(&stream_, -MAX_WBITS);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw Failure("cannot start inflate (zlib answer " + std::to_string(rc) + ")");
  }
  ~RawInflater() { inflateEnd(&stream_); }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

Failure Unjoinable(const std::string& why) {
  return Failure("libdeflate's output cannot be joined: " + why);
}

}  // namespace

BlockBounds FindBlockBounds(const std::string& data, const std::uint8_t* plain,
                            std::size_t plainSize) {
  RawInflater inflater;
  // One byte more than plain: output past it is output that should not be there.
  std::vector<std::uint8_t> out(plainSize + 1);
  inflater->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  inflater->avail_in = static_cast<uInt>(data.size());
  inflater->next_out = out.data();
  inflater->avail_out = static_cast<uInt>(out.size());
  BlockBounds bounds;
  for (;;) {
    // Z_BLOCK returns at each block boundary; data_type then holds 128, plus 64 once the block
    // just ended was the last, plus the number of bits of the last byte taken not yet used.
    const int rc = inflate(inflater.get(), Z_BLOCK);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw Unjoinable("inflate stops with zlib answer " + std::to_string(rc));
    if ((inflater->data_type & 128) == 0) continue;
    const std::uint64_t at =
        8 * std::uint64_t{data.size() - inflater->avail_in} - (inflater->data_type & 7);
    if ((inflater->data_type & 64) == 0) {
      bounds.LastBlockStart = at;  // so far: a later block may follow
      continue;
    }
    bounds.End = at;
    break;
  }
  if (inflater->total_out != plainSize ||
      (plainSize != 0 && std::memcmp(out.data(), plain, plainSize) != 0)) {
    throw Unjoinable("it does not inflate to the " + std::to_string(plainSize) + " bytes given");
  }
  if ((bounds.End + 7) / 8 != data.size()) {
    throw Unjoinable("its last block ends at bit " + std::to_string(bounds.End) + " of " +
                     std::to_string(data.size()) + " bytes");
  }
  return bounds;
}

JoinableDeflater::JoinableDeflater(int level) {
  if (level < 1 || level > kLibdeflateMaxLevel) {
    throw Failure("libdeflate has no level " + std::to_string(level));
  }
  compressor_ = libdeflate_alloc_compressor(level);
  if (compressor_ == nullptr) throw std::bad_alloc();
}

JoinableDeflater::~JoinableDeflater() {
  libdeflate_free_compressor(compressor_);
}

std::string JoinableDeflater::Deflate(const std::uint8_t* plain, std::size_t size, bool last,
                                      BlockBounds* bounds) {
  // Room for the empty stored block too.
  std::string data(libdeflate_deflate_compress_bound(compressor_, size) + 5, '\0');
  const std::size_t length =
      libdeflate_deflate_compress(compressor_, plain, size, &data[0], data.size());
  if (length == 0) throw Unjoinable("it outgrew its bound");
  data.resize(length);
  const BlockBounds found = FindBlockBounds(data, plain, size);
  if (bounds != nullptr) *bounds = found;
  if (last) return data;

  data[found.LastBlockStart / 8] &= static_cast<char>(~(1u << (found.LastBlockStart % 8)));
  const unsigned used = found.End % 8;  // bits of the last byte that belong to the data
  if (used == 0) return data;
  data.back() &= static_cast<char>((1u << used) - 1);
  // The stored block's three header bits fit in this byte when at most five of its bits are
  // used; otherwise they reach into one more, which zero bits then fill to the boundary.
  if (used > 5) data.push_back('\0');
  data.append("\x00\x00\xff\xff", 4);
  return data;
}

}  // namespace cv
