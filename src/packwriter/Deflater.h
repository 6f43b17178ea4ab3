// A zlib deflate stream that ends itself: the package writer's whole streams and cvpack's raw
// pieces (windowBits -15) alike.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/Failure.h"

namespace cv {

class Deflater {
 public:
  // windowBits as deflateInit2 takes it: 15 for a zlib stream, -15 for raw deflate data.
  explicit Deflater(int level, int windowBits = MAX_WBITS) {
    const int rc = deflateInit2(&stream_, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw Failure("cannot start deflate (zlib answer " + std::to_string(rc) + ")");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

  // Deflates count bytes with flush (Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FINISH) and hands what comes
  // out to sink(bytes, count), out's size at a time. deflate keeps going until it has room to
  // spare: then all input is taken.
  template <typename Sink>
  void Feed(std::uint8_t* bytes, std::size_t count, int flush, std::vector<std::uint8_t>& out,
            const Sink& sink) {
    stream_.next_in = bytes;
    stream_.avail_in = static_cast<uInt>(count);
    do {
      stream_.next_out = out.data();
      stream_.avail_out = static_cast<uInt>(out.size());
      const int rc = deflate(&stream_, flush);
      if (rc == Z_MEM_ERROR) throw std::bad_alloc();
      if (rc == Z_STREAM_ERROR) throw Failure("deflate failed (zlib answer Z_STREAM_ERROR)");
      const std::size_t have = out.size() - stream_.avail_out;
      if (have > 0) sink(out.data(), have);
    } while (stream_.avail_out == 0);
  }

 private:
  z_stream stream_{};
};

}  // namespace cv
