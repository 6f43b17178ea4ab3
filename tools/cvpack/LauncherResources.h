// What `cvpack stamp` changes in a copy of the launcher, and what can be read back from one: the
// profile (RT_RCDATA "CVPROFILE", language neutral), the icon (RT_GROUP_ICON "MAINICON" and its
// RT_ICON images) and the version information (RT_VERSION 1).
//
// An icon file (.ico) and the group resource made from it:
//
//   .ico:        Reserved u16 (0), Type u16 (1), Count u16, then Count entries of 16 bytes:
//                Width u8, Height u8, ColorCount u8, Reserved u8, Planes u16, BitCount u16,
//                BytesInRes u32, ImageOffset u32 (from the file's start)
//   group icon:  the same 6-byte head, then Count entries of 14 bytes: the first 12 bytes of
//                the file's entry, then the id u16 of the RT_ICON resource holding the image
//
// The version information, VS_VERSIONINFO, is a tree of blocks, each: Length u16 (of the block
// with its children, without trailing padding), ValueLength u16, Type u16 (1 text, 0 binary),
// the key in UTF-16 with its terminator, zeros to a 4-byte boundary, the value, zeros to a
// 4-byte boundary, the children. The root's value is VS_FIXEDFILEINFO (52 bytes: signature
// 0xFEEF04BD, structure version, file version MS/LS, product version MS/LS, flags mask, flags,
// OS, type, subtype, date MS/LS); its children are StringFileInfo (one table "040904B0": US
// English, UTF-16) and VarFileInfo (Translation 0x0409, 1200).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvpack/ProfileText.h"

namespace cvpack {

struct StampChanges {
  std::vector<std::uint8_t> Profile;  // the serialised profile
  std::vector<std::uint8_t> Icon;     // the bytes of a .ico file; empty: the launcher's own icon
  std::string IconName = "the icon file";  // how its faults name it
  bool HasVersion = false;                 // false: the launcher's own version information
  VersionFields Version;
};

// The stamped copy of a launcher image. Raises cv::Failure, what naming the launcher, when the
// image cannot be stamped (see CheckStampable), the icon is malformed or the version text is not
// "1.2.3" or "1.2.3.4" of numbers up to 65535. Stamping a stamped copy again with the same
// changes gives the same bytes.
std::vector<std::uint8_t> StampLauncher(const std::vector<std::uint8_t>& image,
                                        const StampChanges& changes, const std::string& what);

struct LauncherResources {
  bool HasProfile = false;
  std::vector<std::uint8_t> Profile;  // the CVPROFILE bytes, unparsed
  bool HasIcon = false;               // a MAINICON group
  bool HasVersion = false;
  VersionFields Version;          // the texts of its string table (FileVersion as Version)
  std::uint64_t FileVersion = 0;  // the fixed numbers, major in the top 16 bits
};

// Reads a launcher image, stamped or not, signed or not. Raises cv::Failure when it is no PE
// image or its resources are malformed.
LauncherResources ReadLauncherResources(const std::vector<std::uint8_t>& image,
                                        const std::string& what);

// The pieces, for the tests.
std::vector<std::uint8_t> BuildVersionInfo(const VersionFields& fields);
// The group icon and its images (in the group's order) from a .ico file.
struct IconResources {
  std::vector<std::uint8_t> Group;  // ids 0 still: StampLauncher numbers the images
  std::vector<std::vector<std::uint8_t>> Images;
};
IconResources ReadIconFile(const std::vector<std::uint8_t>& ico, const std::string& what);

}  // namespace cvpack
