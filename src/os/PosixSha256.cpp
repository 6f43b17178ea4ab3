// The POSIX twin of os/Sha256.h: nettle's SHA-256.
#include <nettle/sha2.h>

#include "os/Sha256.h"

namespace os {

struct Sha256::State {
  sha256_ctx Context;
};

Sha256::Sha256() : state_(new State) {
  sha256_init(&state_->Context);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::Update(const void* data, std::size_t size) {
  sha256_update(&state_->Context, size, static_cast<const std::uint8_t*>(data));
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest;
  // nettle's digest call starts the context again, as Finish promises.
  sha256_digest(&state_->Context, digest.size(), digest.data());
  return digest;
}

}  // namespace os
