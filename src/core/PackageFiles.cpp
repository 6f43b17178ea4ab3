#include "core/PackageFiles.h"

#include "base/Failure.h"
#include "core/LauncherState.h"
#include "core/PackageFormat.h"

namespace cv {

namespace {

const ProfileRange& RangeOf(const CarriedPackage& carried, PackageFile which) {
  switch (which) {
    case PackageFile::kCatalogue:
      return carried.Catalogue;
    case PackageFile::kPayload:
      return carried.Payload;
    default:
      return carried.BlockFile;
  }
}

const char* NameOf(PackageFile which) {
  switch (which) {
    case PackageFile::kCatalogue:
      return kCatalogueName;
    case PackageFile::kPayload:
      return kPayloadName;
    default:
      return kBlockFileName;
  }
}

const char* OpenNameOf(PackageFile which) {
  switch (which) {
    case PackageFile::kCatalogue:
      return kCatalogueOpenName;
    case PackageFile::kPayload:
      return kPayloadOpenName;
    default:
      return kBlockFileOpenName;
  }
}

}  // namespace

std::string LauncherPath() {
  const LauncherState& state = Launcher();
  if (state.LauncherName.empty()) throw Failure("the launcher's own file name is not known");
  return state.SourceDir + state.LauncherName;
}

bool ChooseCarriedPackage() {
  LauncherState& state = Launcher();
  state.CarriedPackage = state.Stamped && state.Stamped->Carried.Present &&
                         !os::IsFile(state.SourceDir + kCatalogueName);
  return state.CarriedPackage;
}

void CheckCarriedPackageIsWhole() {
  const CarriedPackage& carried = Launcher().Stamped->Carried;
  os::File self = os::File::OpenRead(LauncherPath());
  const std::uint64_t size = static_cast<std::uint64_t>(self.Size());
  const std::uint64_t needed = carried.BlockFile.Offset + carried.BlockFile.Size;
  if (size < needed) {
    throw Failure(self.Path() + " is " + std::to_string(size) +
                  " bytes, cut short: the package it carries ends at byte " +
                  std::to_string(needed));
  }
  self.Close();
}

os::File OpenPackageFile(PackageFile which) {
  const LauncherState& state = Launcher();
  if (!state.CarriedPackage) return os::File::OpenRead(state.SourceDir + OpenNameOf(which));
  os::File file = os::File::OpenRead(LauncherPath());
  // The profile's ranges lie below 2^63 (ParseProfile checks them).
  const ProfileRange& range = RangeOf(state.Stamped->Carried, which);
  file.LimitToSlice(static_cast<std::int64_t>(range.Offset), static_cast<std::int64_t>(range.Size),
                    file.Path() + " (" + NameOf(which) + ")");
  return file;
}

}  // namespace cv
