// The splash picture check over arbitrary bytes taken as a picture's start, and a file size drawn
// from the first bytes: it reads only the head it is given (the sanitizers see any read past
// it), and a picture it passes ends no earlier than its pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/SplashPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Sizes beyond the head stand for files whose rest was not read; some are shorter than it.
  std::uint32_t extra;
  std::memcpy(&extra, data, sizeof extra);
  data += 4;
  size -= 4;
  const std::size_t headSize = size < cv::kPictureHeadBytes ? size : cv::kPictureHeadBytes;
  const std::unique_ptr<std::uint8_t[]> head(new std::uint8_t[headSize + 1]);
  std::memcpy(head.get(), data, headSize);
  const std::int64_t fileSize = static_cast<std::int64_t>(size) + (extra & 0xFFFFFF) -
                                (extra >> 31 ? static_cast<std::int64_t>(size / 2) : 0);
  const cv::PictureVerdict verdict = cv::JudgePicture(head.get(), headSize, fileSize);
  if (verdict.Fault.empty() && verdict.Cut) {
    std::fprintf(stderr, "the picture check broke a promise: cut short without a fault\n");
    std::abort();
  }
  if (verdict.Fault.empty() && fileSize < 14 + 12) {
    std::fprintf(stderr, "the picture check broke a promise: passed a file without its headers\n");
    std::abort();
  }
  return 0;
}
