/*
 * Checks what accompanies a package, the launcher program and the two splash pictures, for a
 * medium that OpenMedium has already filled. CheckMediumFiles finds them, lets CheckLauncher and
 * CheckPicture add to the medium's Faults and Notes, and returns what was learnt of the launcher,
 * which LauncherJson turns into JSON. A cv::Failure from either check becomes a finding, so an
 * unreadable launcher does not keep the pictures from being checked.
 */
#include "cvpack/MediumFiles.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "base/UpperAscii.h"
#include "base/Utf8.h"
#include "core/Profile.h"
#include "core/SplashPicture.h"
#include "cvpack/LauncherResources.h"
#include "cvpack/PeImage.h"
#include "cvpack/Report.h"
#include "cvpack/Seal.h"
#include "cvpack/SingleFile.h"
#include "cvpack/WindowsProgram.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

constexpr char kLauncherName[] = "setup.exe";
// The launcher as built is some 300 KB; a file far larger is no launcher of ours, and is not
// read into memory whole.
constexpr std::int64_t kMaxLauncherSize = std::int64_t{64} << 20;

// The files of folder named name without regard to case, as Windows finds them, in name order.
std::vector<std::string> FilesNamed(const std::vector<os::utf8::FolderEntry>& listing,
                                    const std::string& name) {
  std::vector<std::string> found;
  for (const os::utf8::FolderEntry& entry : listing) {
    if (entry.Kind == os::utf8::EntryKind::kFile &&
        cv::UpperAscii(entry.Name) == cv::UpperAscii(name)) {
      found.push_back(entry.Name);
    }
  }
  // Sorted so that FindOne's choice and the two names in its message do not depend on the order of
  // the listing.
  std::sort(found.begin(), found.end());
  return found;
}

// The one file of that name, or empty; two names that differ only in case are a fault, as they
// cannot both reach a Windows medium.
std::string FindOne(Medium& medium, const std::vector<os::utf8::FolderEntry>& listing,
                    const std::string& name) {
  const std::vector<std::string> found = FilesNamed(listing, name);
  if (found.size() > 1) {
    medium.Faults.Add(FindingCode::kNamesDifferInCase,
                      found[0] + " and " + found[1] +
                          " differ only in letter case, and Windows keeps only one of them");
  }
  return found.empty() ? std::string() : os::utf8::Join(medium.Folder, found[0]);
}

std::vector<std::uint8_t> ReadStart(const std::string& path, std::int64_t limit,
                                    std::int64_t& size) {
  os::utf8::File file = os::utf8::File::OpenRead(path);
  // Gets the whole file's size even when fewer bytes are returned, so that the caller can tell.
  // With a limit of 64 MiB, a file of 100 MiB gives 64 MiB of bytes and a size of 100 MiB.
  size = file.Size();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, limit)));
  if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

// The file's own name, as the faults name it.
std::string NameOf(const std::string& path) {
  // Either separator ends the folder part: medium/Setup.bmp gives Setup.bmp.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  cv::Utf16ToUtf8(text, out);
  return out;
}

std::string TextOrNull(const std::u16string& text) {
  // The word null goes out without quotes, which keeps an empty text apart from a text that reads
  // "null".
  return text.empty() ? "null" : JsonString(Utf8(text));
}

std::string ProfileJson(const cv::Profile& profile) {
  std::vector<std::string> languages;
  for (const cv::ProfileLanguage& language : profile.Languages) {
    char id[8];
    // At least four hexadecimal digits, padded with zeros: 1033 gives 0409.
    std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(language.LanguageId));
    languages.push_back(id);
  }
  const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  // A NamesCodePage of 0 means that the profile names none, and is written as null.
  return "{\"languages\": " + JsonList(languages) + ", \"code_page\": " +
         (profile.NamesCodePage ? std::to_string(profile.NamesCodePage) : "null") +
         ", \"pass_arguments\": " + flag(profile.PassArguments) +
         ", \"exit_with_inner_code\": " + flag(profile.ExitWithInnerCode) +
         ", \"folder_without_backslash\": " + flag(profile.FolderWithoutBackslash) +
         ", \"quiet_switch\": " + TextOrNull(profile.QuietSwitch) +
         ", \"log_file\": " + TextOrNull(profile.LogFile) +
         ", \"sealed\": " + flag(profile.Seal.Present) + "}";
}

// Goes from coarse checks to fine ones and returns at the first fault that leaves nothing further
// to judge; the fields of files not reached by then keep their defaults.
void CheckLauncher(Medium& medium, MediumFiles& files, int codePage) {
  const std::string name = NameOf(files.LauncherPath);
  std::int64_t size = 0;
  // A single file is read up to the end of its image: the package after it is no part of it.
  const std::vector<std::uint8_t> image =
      medium.SingleFile.empty() ? ReadStart(files.LauncherPath, kMaxLauncherSize, size)
                                : ReadLauncherImage(files.LauncherPath, kMaxLauncherSize, size);
  // Counts the image alone, so that a large package behind the launcher does not fail the size
  // check below.
  if (!medium.SingleFile.empty()) size = static_cast<std::int64_t>(image.size());
  WindowsProgramCheck program;
  program.Feed(image.data(), image.size());
  if (!program.Fault().empty()) {
    medium.Faults.Add(FindingCode::kLauncherNotProgram,
                      name + ": Windows would not start it: " + program.Fault());
    return;
  }
  // Comes after the program check, so a huge file that is no program is reported as that and not
  // as too large.
  if (size > kMaxLauncherSize) {
    medium.Faults.Add(FindingCode::kLauncherTooLarge,
                      name + " is " + std::to_string(size) + " bytes, no launcher of cvpack's");
    return;
  }
  // Declared outside the try block because the seal is compared after it: a failure to read a
  // package part then goes to the handler in CheckMediumFiles instead of being worded as a bad
  // profile.
  cv::ProfileSeal seal;
  try {
    const PeImage pe = PeImage::Parse(image, name);
    files.Architecture = pe.Plus ? "x86-64" : "i686";
    if (pe.Plus) {
      medium.Notes.Add(FindingCode::kLauncherX8664,
                       name +
                           " is the x86-64 launcher, which no 32-bit Windows starts; the i686 "
                           "one runs on 32-bit and 64-bit Windows alike");
    }
    // The table of directories may end before the certificate's index, so its length is tested
    // first. Signed tells only that the directory has a size; the signature itself is not verified
    // here.
    files.Signed = pe.Directories.size() > kCertificateDirectory &&
                   pe.Directories[kCertificateDirectory].Size != 0;
    const LauncherResources resources = ReadLauncherResources(image, name);
    // Without a profile there is no seal and no code page to compare, so the checks below do not
    // apply and Stamped stays false.
    if (!resources.HasProfile) return;
    const cv::Profile profile =
        cv::ParseProfile(resources.Profile.data(), resources.Profile.size());
    // Set only after ParseProfile has returned, so a profile it refuses leaves the launcher
    // unstamped.
    files.Stamped = true;
    files.ProfileJson = ProfileJson(profile);
    files.NamesCodePage = profile.NamesCodePage;
    seal = profile.Seal;
  } catch (const cv::Failure& failure) {
    medium.Faults.Add(
        FindingCode::kLauncherProfile,
        name + ": the launcher would end in its general error box: " + failure.what());
    return;
  }
  // A package file that is missing is a fault already.
  if (seal.Present && !medium.CataloguePath.empty() && !medium.PayloadPath.empty() &&
      !medium.BlockPath.empty()) {
    for (const std::string& mismatch :
         SealMismatches(seal, PartOf(medium, Part::kCatalogue), PartOf(medium, Part::kPayload),
                        PartOf(medium, Part::kBlockFile))) {
      std::string fault = name + " is sealed, and refuses the package: ";
      fault += mismatch;
      medium.Faults.Add(FindingCode::kLauncherSealMismatch, std::move(fault));
    }
  }
  // With 0 there is nothing to compare. A profile that names 932 while the names were checked in
  // 1252 is a fault, as the launcher would read them differently from the check.
  if (files.NamesCodePage != 0 && files.NamesCodePage != static_cast<std::uint32_t>(codePage)) {
    medium.Faults.Add(FindingCode::kLauncherCodePage,
                      name + " reads the names in code page " +
                          std::to_string(files.NamesCodePage) + ", and they were checked in " +
                          std::to_string(codePage) + " (give --codepage " +
                          std::to_string(files.NamesCodePage) + ")");
  }
}

void CheckPicture(Medium& medium, const std::string& path) {
  std::int64_t size = 0;
  const std::vector<std::uint8_t> head =
      ReadStart(path, static_cast<std::int64_t>(cv::kPictureHeadBytes), size);
  // Takes the whole file's size apart from the head, whose length no longer tells it once the file
  // is longer than kPictureHeadBytes.
  const cv::PictureVerdict verdict = cv::JudgePicture(head.data(), head.size(), size);
  if (verdict.Fault.empty()) return;
  if (verdict.Cut) {
    medium.Faults.Add(
        FindingCode::kPictureCut,
        NameOf(path) +
            " is cut short: LoadImage would read past its end, so the launcher shows no splash: " +
            verdict.Fault);
  } else {
    medium.Notes.Add(FindingCode::kPictureNoSplash,
                     NameOf(path) + ": the launcher would show no splash: " + verdict.Fault);
  }
}

}  // namespace

MediumFiles CheckMediumFiles(Medium& medium, int codePage, bool complete) {
  MediumFiles files;
  // For a single file this is the folder it lies in, so the pictures are looked for beside it.
  const std::vector<os::utf8::FolderEntry> listing = os::utf8::ListFolder(medium.Folder);
  files.LauncherPath =
      medium.SingleFile.empty() ? FindOne(medium, listing, kLauncherName) : medium.SingleFile;
  // The caller's complete decides how much a missing launcher weighs: a fault when it is true,
  // otherwise a note.
  if (files.LauncherPath.empty()) {
    (complete ? medium.Faults : medium.Notes)
        .Add(FindingCode::kNoLauncher, std::string("no ") + kLauncherName +
                                           " beside the package: the medium is not " +
                                           "complete until the launcher is copied there");
  } else {
    try {
      CheckLauncher(medium, files, codePage);
    } catch (const cv::Failure& failure) {
      medium.Faults.Add(FindingCode::kLauncherUnreadable, failure.what());
    }
  }
  for (const char* picture : {"Setup.bmp", "Setup16.bmp"}) {
    const std::string path = FindOne(medium, listing, picture);
    // The pictures are optional, and a missing one is passed over without a finding.
    if (path.empty()) continue;
    try {
      CheckPicture(medium, path);
    } catch (const cv::Failure& failure) {
      medium.Notes.Add(
          FindingCode::kPictureNoSplash,
          std::string(picture) + ": the launcher would show no splash: " + failure.what());
    }
  }
  return files;
}

std::string LauncherJson(const MediumFiles& files) {
  if (files.LauncherPath.empty()) return "null";
  const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  // ProfileJson is JSON already and goes in as it is, since quoting would turn the object into a
  // string. Architecture is empty, and written as null, when the check ended before the image was
  // parsed.
  return "{\"path\": " + JsonString(files.LauncherPath) + ", \"architecture\": " +
         (files.Architecture.empty() ? "null" : JsonString(files.Architecture)) +
         ", \"signed\": " + flag(files.Signed) + ", \"stamped\": " + flag(files.Stamped) +
         ", \"profile\": " + (files.Stamped ? files.ProfileJson : "null") + "}";
}

}  // namespace cvpack
