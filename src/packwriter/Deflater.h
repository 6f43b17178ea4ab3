// A zlib deflate stream that ends itself: the package writer's whole streams and cvpack's raw
// pieces (windowBits -15) alike.
#pragma once

#include <zlib.h>

#include <new>
#include <string>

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

 private:
  z_stream stream_{};
};

}  // namespace cv
