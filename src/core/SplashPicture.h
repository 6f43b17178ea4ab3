// Whether the launcher would show a splash picture (Setup.bmp or Setup16.bmp): it loads the file
// with LoadImage(LR_LOADFROMFILE | LR_CREATEDIBSECTION), which takes a Windows bitmap file and
// nothing else. The rules below are those of that call, checked on the file's headers and its
// size, so that a picture is judged the same on Linux and on Windows:
//
//   0     "BM", file size u32, 4 reserved bytes, bfOffBits u32 (where the pixels start)
//   14    the information header, its size u32 first:
//           12 (BITMAPCOREHEADER): width u16, height u16, planes u16, bit count u16
//           40 or more (BITMAPINFOHEADER and its later forms V4 108, V5 124): width i32,
//           height i32 (negative: top-down), planes u16, bit count u16, compression u32,
//           image size u32, 2 resolutions u32, colours used u32, colours important u32;
//           a 40-byte header with BI_BITFIELDS is followed by 3 masks u32
//   then  the colour table (bit counts up to 8: colours used, or 2^bits when 0; 3-byte entries
//         under a core header, 4-byte ones otherwise), then the pixels at bfOffBits, rows
//         padded to 4 bytes, bottom-up unless the height is negative
//
// Taken: 1, 4, 8, 16, 24 or 32 bits, one plane, a width and a height not 0; uncompressed
// (BI_RGB), BI_BITFIELDS at 16 and 32 bits, BI_RLE8 at 8 and BI_RLE4 at 4, bottom-up only.
// Refused: JPEG or PNG inside a bitmap (they are for printers), and a file that ends before what
// its headers promise. Such a file is worse than one of a kind LoadImage refuses: Wine's
// LoadImage reads past the end of the file and ends the program with a page fault, which no
// handler of the launcher catches. So the launcher judges the picture by these rules before it
// hands it to LoadImage, and shows none that fails them; cvpack verify judges a medium's
// pictures by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cv {

// How much of a picture's start the check needs: the headers and the colour table.
constexpr std::size_t kPictureHeadBytes = 14 + 124 + 256 * 4;

struct PictureVerdict {
  std::string Fault;  // empty when LoadImage makes a bitmap of it; else why it would not
  bool Cut = false;   // the file ends before what its headers promise
};

// The verdict on the file whose first bytes (up to kPictureHeadBytes) are head and which is
// fileSize bytes long.
PictureVerdict JudgePicture(const std::uint8_t* head, std::size_t headSize, std::int64_t fileSize);

}  // namespace cv
