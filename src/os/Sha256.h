// SHA-256, from the system's own implementation: on Windows CNG's, from bcrypt.dll, which is
// loaded at run time from the system folder only and never imported (it is no KnownDLL on
// Windows 7, so the loader would take a copy planted beside the program first); natively
// nettle's. The launcher checks a sealed package with it and cvpack seals one, so both compute
// the very digests the seal holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace os {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  // Raises cv::Failure, with the system's reason, when the system gives no SHA-256.
  Sha256();
  ~Sha256();
  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds size bytes to what is hashed. Raises cv::Failure when the system refuses them.
  void Update(const void* data, std::size_t size);
  // The digest of every byte added; the hash starts again empty after it.
  Sha256Digest Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace os
