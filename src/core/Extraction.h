// ExtractAll: unpacks every catalogue entry into TargetDir through InflateStream, verifying each
// against its Adler-32, with the gauge following the compressed bytes read. Reads SourceDir,
// TargetDir, InPlaceMode and Ui from the launcher state. Every failure raises and ends the
// extraction on the spot; files of the entries before stay, the failed entry's file is deleted.
// In place (/S) every record is read and every name judged before anything is written, so a
// medium that would fail on a record or a name, or lose one of its own files, stays as it was.
#pragma once

#include <cstdint>

namespace cv {

void ExtractAll();

// The decompressor's callbacks: each pumps window events first.
std::int32_t ReadPacked(std::uint8_t* buffer, std::int32_t count);
void WritePlain(const std::uint8_t* buffer, std::int32_t count);

}  // namespace cv
