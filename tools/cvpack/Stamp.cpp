/*
 * Makes a copy of a launcher that carries a profile, an icon and version information, and writes
 * it to disk. A request read from the profile text goes through StampWithRequest, which keeps the
 * untouched launcher beside the stamped bytes; SealStamped uses that to stamp again once a seal is
 * known. All stamping happens in memory, and only WriteFileWhole touches the output path. Stamp
 * runs these steps in order for the command and then reports.
 */
#include "cvpack/Stamp.h"

#include "base/Failure.h"
#include "cvpack/Commands.h"
#include "cvpack/Loudness.h"
#include "cvpack/ProfileText.h"
#include "cvpack/Report.h"
#include "cvpack/Seal.h"
#include "cvpack/Spill.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// Larger than any launcher or icon; bounds what a wrong path makes us read.
constexpr std::int64_t kMostBytes = 64 << 20;

std::vector<std::uint8_t> ReadBounded(const std::string& path) {
  os::utf8::File file = os::utf8::File::OpenPlainRead(path);
  // The size is checked before the buffer is made, so a huge file costs no memory.
  const std::int64_t size = file.Size();
  if (size > kMostBytes) {
    throw cv::Failure(path + " is " + std::to_string(size) + " bytes long; no launcher or icon is");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // A slash at the very start is the root and is kept: "/setup.exe" gives "/", not an empty
  // string, while "out/setup.exe" gives "out".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

StampRequest RequestFromFile(const std::string& profile, int namesCodePage) {
  StampRequest request = ReadProfileText(profile);
  // 0 means the caller has no code page to record, and the profile keeps its own.
  if (namesCodePage != 0) {
    const std::uint32_t used = static_cast<std::uint32_t>(namesCodePage);
    // A 0 in the profile means it names none, so it takes the caller's: 0 with 936 becomes 936,
    // 936 with 936 passes, 932 with 936 is refused.
    if (request.Profile.NamesCodePage != 0 && request.Profile.NamesCodePage != used) {
      throw cv::Failure(profile + " names the code page " +
                        std::to_string(request.Profile.NamesCodePage) +
                        ", but the names are written in " + std::to_string(used) + " (--codepage)");
    }
    request.Profile.NamesCodePage = used;
  }
  return request;
}

StampedLauncher StampWithRequest(const std::string& launcher, const StampRequest& request) {
  StampedLauncher stamped;
  stamped.Changes.Profile = cv::SerializeProfile(request.Profile);
  // Without an icon path Changes.Icon stays empty, which Stamp reports as no icon.
  if (!request.IconPath.empty()) {
    stamped.Changes.Icon = ReadBounded(request.IconPath);
    stamped.Changes.IconName = request.IconPath;
  }
  stamped.Changes.HasVersion = request.HasVersion;
  stamped.Changes.Version = request.Version;
  // Kept as read, not only passed on: SealStamped needs the launcher before any change.
  stamped.Launcher = ReadBounded(launcher);
  stamped.LauncherName = launcher;
  stamped.Profile = request.Profile;
  stamped.Bytes = StampLauncher(stamped.Launcher, stamped.Changes, launcher);
  return stamped;
}

StampedLauncher StampFromFiles(const std::string& launcher, const std::string& profile,
                               int namesCodePage) {
  return StampWithRequest(launcher, RequestFromFile(profile, namesCodePage));
}

// The seal goes into the profile first, then the profile is serialized, then the launcher stamped;
// each step takes what the one before it made. It starts from Launcher, not from Bytes, so changes
// are not laid over earlier ones, and a second call simply replaces the seal.
void SealStamped(StampedLauncher& stamped, const cv::ProfileSeal& seal) {
  stamped.Profile.Seal = seal;
  stamped.Changes.Profile = cv::SerializeProfile(stamped.Profile);
  stamped.Bytes = StampLauncher(stamped.Launcher, stamped.Changes, stamped.LauncherName);
}

void WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  TempFile temp(path + ".cvpack-" + std::to_string(os::utf8::ProcessId()) + ".tmp");
  os::utf8::File file = os::utf8::File::Create(temp.Path());
  file.WriteExact(bytes.data(), bytes.size());
  // Flushed and closed before the move, so the final name is given only to a file written to its
  // end.
  file.Flush();
  file.Close();
  temp.MoveTo(path);
}

std::string InstalledLauncher() {
#ifdef CVPACK_INSTALLED_LAUNCHER
  // The path is fixed when cvpack is built, but whether the file is there is asked on each call.
  if (os::utf8::IsFile(CVPACK_INSTALLED_LAUNCHER)) return CVPACK_INSTALLED_LAUNCHER;
#endif
  return {};
}

std::string InstalledLauncherPlace() {
#ifdef CVPACK_INSTALLED_LAUNCHER
  return std::string("none at ") + CVPACK_INSTALLED_LAUNCHER;
#else
  return "cvpack.exe has none of its own";
#endif
}

int Stamp(const StampOptions& options) {
  StampedLauncher stamped = StampFromFiles(options.Launcher, options.Profile);
  // The package is looked for beside the output, not beside the launcher. This comes before the
  // writing, so a missing package file leaves an existing output as it was.
  if (options.Seal) SealStamped(stamped, SealOfPackage(FolderOf(options.Output)));
  WriteFileWhole(options.Output, stamped.Bytes);
  // Asked before the format is chosen, so a quiet run prints no JSON either.
  if (!Chatty()) return kDoneStatus;
  const std::string size = std::to_string(stamped.Bytes.size());
  if (options.Json) {
    Output out;
    out << "{\n  \"command\": \"stamp\",\n  \"launcher\": " + JsonString(options.Launcher) +
               ",\n  \"profile\": " + JsonString(options.Profile) +
               ",\n  \"output\": " + JsonString(options.Output) + ",\n  \"size\": " + size +
               ",\n  \"profile_size\": " + std::to_string(stamped.Changes.Profile.size()) +
               ",\n  \"icon\": " + (stamped.Changes.Icon.empty() ? "false" : "true") +
               ",\n  \"version\": " + (stamped.Changes.HasVersion ? "true" : "false") +
               ",\n  \"sealed\": " + (options.Seal ? "true" : "false") + ",\n  \"ok\": true\n}\n";
    return kDoneStatus;
  }
  os::utf8::WriteOut("stamped " + options.Output + " (" + size + " bytes) from " +
                     options.Launcher + " with " + options.Profile +
                     (options.Seal ? ", sealed to the package beside it" : "") + "\n");
  return kDoneStatus;
}

}  // namespace cvpack
