#include "core/PackageSeal.h"

#include <memory>

#include "base/Failure.h"
#include "core/LauncherState.h"
#include "core/PackageReader.h"

namespace cv {

const ProfileSeal* LauncherSeal() {
  const std::optional<Profile>& profile = Launcher().Stamped;
  return profile && profile->Seal.Present ? &profile->Seal : nullptr;
}

void CheckSealed(const os::Sha256Digest& digest, const os::Sha256Digest& sealed,
                 const std::string& path) {
  if (digest != sealed) {
    throw Failure(path +
                  ": not the package file this launcher was sealed to (its SHA-256 differs from "
                  "the seal's)");
  }
}

void CheckWholeFileSealed(os::OwnedFile& file, const os::Sha256Digest& sealed) {
  os::Sha256 hash;
  // One read per block of the payload's size, as the extraction reads.
  constexpr std::size_t kBlock = kPayloadBlockSize;
  const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlock]);
  try {
    file.Seek(0);
    while (const std::size_t n = file.ReadSome(block.get(), kBlock)) hash.Update(block.get(), n);
    file.Seek(0);
  } catch (const ReadFailure& failure) {
    // Not the short read the title's reader leaves in silence: the seal cannot be checked.
    throw Failure(failure.what());
  }
  CheckSealed(hash.Finish(), sealed, file.Path());
}

}  // namespace cv
