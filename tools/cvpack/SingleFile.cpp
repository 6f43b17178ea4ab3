/*
 * Builds and reads the single file that holds a launcher image with three package files behind it.
 * For building, CarriedRanges gives the offsets a profile records, and WriteSingleFile, handed the
 * finished image, lays the parts down in that same order and sums the checksum as the bytes go by.
 * For reading, ReadCarriedPackage has ReadLauncherImage cut the file to its image and takes the
 * ranges from the profile in its resources. The order of the parts must stay the same in
 * CarriedRanges and WriteSingleFile, or the ranges point at the wrong bytes.
 */
#include "cvpack/SingleFile.h"

#include <algorithm>

#include "base/Failure.h"
#include "base/Utf8.h"
#include "core/Texts.h"
#include "cvpack/LauncherResources.h"
#include "cvpack/PeImage.h"
#include "cvpack/Spill.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

constexpr std::int64_t kMostImage = std::int64_t{64} << 20;  // no launcher is larger
constexpr std::uint64_t kMostSignable = std::uint64_t{1} << 32;
constexpr std::size_t kCopyBlock = 1 << 20;

// The PE checksum over bytes that come in pieces of any length: 16-bit words summed with
// end-around carry, the checksum field left out, plus the length.
class CheckSum {
 public:
  explicit CheckSum(std::size_t fieldOffset) : field_(fieldOffset) {}

  // at_ runs on from call to call, so a piece may end in the middle of a word. A byte at an even
  // offset is the low half of its word, one at an odd offset the high half: 34 12 adds 0x34 +
  // 0x1200 = 0x1234.
  void Add(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++at_) {
      const std::uint64_t byte = bytes[i];
      const bool inField = at_ >= field_ && at_ < field_ + 4;
      if (!inField) sum_ += (at_ % 2 == 0) ? byte : byte << 8;
      // Folds the carry back in after each whole word: 0xFFFF + 0x0002 = 0x10001 becomes 0x0001 +
      // 1 = 2. The sum thus stays small however long the file is.
      if (at_ % 2 == 1) sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
    }
  }
  std::uint32_t Value() const {
    // An odd count of bytes leaves the last one added but not folded, so the carry is folded in
    // here before the length is added.
    std::uint64_t sum = (sum_ & 0xFFFF) + (sum_ >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    // at_ has counted every byte, those of the checksum field too, so it is the full length.
    return static_cast<std::uint32_t>(sum + at_);
  }

 private:
  std::size_t field_;
  std::uint64_t sum_ = 0;
  std::uint64_t at_ = 0;
};

std::u16string FromGbk(const char* gbk) {
  std::string utf8;
  if (!os::utf8::Decode(gbk, 936, utf8)) throw cv::Failure("the launcher's own texts: not GBK");
  std::u16string text;
  cv::Utf8ToUtf16(utf8, text);
  return text;
}

}  // namespace

std::vector<std::uint8_t> ReadLauncherImage(const std::string& path, std::int64_t limit,
                                            std::int64_t& fileSize) {
  os::utf8::File file = os::utf8::File::OpenRead(path);
  fileSize = file.Size();
  // Never reads more than limit, however long the file is.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(fileSize, limit)));
  if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
  try {
    const PeImage image = PeImage::Parse(bytes, path);
    std::size_t end = 0;
    for (const PeSection& section : image.Sections) {
      // The highest end wins, so the sections may stand in any order in the table.
      end =
          std::max<std::size_t>(end, std::size_t{section.PointerToRawData} + section.SizeOfRawData);
    }
    // Only ever shortens: an image of 300000 bytes in a file of 5000000 is cut to 300000. With no
    // section data, or sections that end past what was read, the bytes stay as they are.
    if (end != 0 && end < bytes.size()) bytes.resize(end);
  } catch (const cv::Failure&) {
    // Not a Windows program: the caller's checks say so.
  }
  return bytes;
}

cv::CarriedPackage ReadCarriedPackage(const std::string& path) {
  std::int64_t size = 0;
  const std::vector<std::uint8_t> image = ReadLauncherImage(path, kMostImage, size);
  const LauncherResources resources = ReadLauncherResources(image, path);
  if (!resources.HasProfile) {
    throw cv::Failure(path + " is a launcher without a profile: it carries no package");
  }
  const cv::Profile profile = cv::ParseProfile(resources.Profile.data(), resources.Profile.size());
  if (!profile.Carried.Present) throw cv::Failure(path + " is a launcher that carries no package");
  return profile.Carried;
}

cv::CarriedPackage CarriedRanges(std::uint64_t imageSize, std::uint64_t catalogueSize,
                                 std::uint64_t payloadSize, std::uint64_t blockSize) {
  cv::CarriedPackage carried;
  carried.Present = true;
  // Each part starts where the one before it ends, with no gap: an image of 1000 bytes and parts
  // of 200, 5000 and 50 start at 1000, 1200 and 6200.
  carried.Catalogue = {imageSize, catalogueSize};
  carried.Payload = {imageSize + catalogueSize, payloadSize};
  carried.BlockFile = {imageSize + catalogueSize + payloadSize, blockSize};
  return carried;
}

void WriteSingleFile(const std::string& path, std::vector<std::uint8_t> image,
                     const SingleFileParts& parts, std::size_t checkSumOffset) {
  // The whole size is worked out before anything is created, so a file that would be too large is
  // refused without a temporary one.
  std::uint64_t total = image.size();
  for (const std::string* part : {&parts.Catalogue, &parts.Payload, &parts.BlockFile}) {
    total += static_cast<std::uint64_t>(os::utf8::File::OpenRead(*part).Size());
  }
  // The outer remainder turns 8 into 0: a total of 1003 needs 5 bytes, a total of 1000 none.
  const std::size_t padding = static_cast<std::size_t>((8 - total % 8) % 8);
  total += padding;
  if (total >= kMostSignable) {
    throw cv::Failure(path + " would be " + std::to_string(total) +
                      " bytes; a single file must stay below 4 GiB (4294967296 bytes), where "
                      "a signature can still be appended");
  }
  // The process id keeps two runs that write the same path apart. Declared before out, so that on
  // an exception out is destroyed first and the file removed after it.
  TempFile temp(path + ".cvpack-" + std::to_string(os::utf8::ProcessId()) + ".tmp");
  os::utf8::File out = os::utf8::File::Create(temp.Path());
  CheckSum sum(checkSumOffset);
  // Image, parts and padding all pass through here, so the checksum covers the bytes in the order
  // they are written.
  const auto put = [&](const std::uint8_t* bytes, std::size_t count) {
    sum.Add(bytes, count);
    out.WriteExact(bytes, count);
  };
  put(image.data(), image.size());
  std::vector<std::uint8_t> block(kCopyBlock);
  for (const std::string* part : {&parts.Catalogue, &parts.Payload, &parts.BlockFile}) {
    os::utf8::File in = os::utf8::File::OpenRead(*part);
    while (const std::size_t n = in.ReadSome(block.data(), block.size())) put(block.data(), n);
  }
  const std::uint8_t zeros[8] = {};
  // At most 7 bytes. Zeros leave the word sum alone but count towards the length, so they go
  // through put as well.
  put(zeros, padding);
  // Taken after the last byte, since the length is part of it. The field was left out of the sum,
  // so filling it in does not change the result.
  const std::uint32_t value = sum.Value();
  const std::uint8_t field[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  // Written straight to out: put would count these four bytes as more data at the end of the file.
  out.Seek(static_cast<std::int64_t>(checkSumOffset));
  out.WriteExact(field, sizeof field);
  out.Flush();
  out.Close();
  temp.MoveTo(path);
}

cv::Profile DefaultSingleFileProfile(int namesCodePage) {
  cv::Profile profile;
  profile.NamesCodePage = static_cast<std::uint32_t>(namesCodePage);
  cv::ProfileLanguage language;
  language.LanguageId = 0x0804;  // Chinese (Simplified, PRC), the launcher's own language
  // The enumerator's value is the text's index in Texts.
  const auto set = [&language](cv::ProfileText which, const char* gbk) {
    language.Texts[static_cast<std::size_t>(which)] = FromGbk(gbk);
  };
  namespace texts = cv::texts;
  set(cv::ProfileText::kProgressCaption, texts::kProgressCaption);
  set(cv::ProfileText::kStatusSentence, texts::kStatusSentence);
  set(cv::ProfileText::kErrorCaption, texts::kCaptionError);
  set(cv::ProfileText::kErrorBoxWithContext, texts::kErrorBoxWithContext);
  set(cv::ProfileText::kErrorBoxGeneral, texts::kErrorBoxGeneral);
  set(cv::ProfileText::kContextExtraction, texts::kContextExtraction);
  set(cv::ProfileText::kContextHandOver, texts::kContextHandOver);
  set(cv::ProfileText::kTempFolderError, texts::kTempFolderError);
  profile.Languages.push_back(language);
  return profile;
}

}  // namespace cvpack
