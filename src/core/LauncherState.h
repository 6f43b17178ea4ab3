// The process-wide state of the launch sequence and of the extraction. The decompressor's
// callbacks take no context, so what they need lives here, in one place; tests reset it with
// core/TestSeams.h's ResetForTests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/LauncherTexts.h"
#include "core/PackageReader.h"
#include "core/Profile.h"
#include "core/ProgressUi.h"
#include "os/AnsiFace.h"
#include "os/Sha256.h"

namespace cv {

struct LauncherState {
  std::string SourceDir;        // the launcher's folder, with a trailing "\"
  std::string LauncherName;     // the launcher's own file name, without its folder
  std::string TargetDir;        // the temporary folder (no trailing "\"), or SourceDir with /S
  bool InPlaceMode = false;     // the first argument was /S
  std::u16string ErrorContext;  // the context line of the error box
  bool SplashShown = false;     // a splash picture file was found
  // The publisher's profile the launcher was stamped with; none for a launcher as built, which
  // then does exactly what it always did.
  std::optional<Profile> Stamped;
  // The code page the catalogue's names and the title are turned into UTF-8 from, with every path
  // in UTF-8 (core/NamesEncoding.h); 0: names are the system's ANSI bytes, as always.
  std::uint32_t NamesCodePage = 0;
  // The run reads the package the launcher carries in its own file (core/PackageFiles.h), not
  // the three files beside it.
  bool CarriedPackage = false;
  // What the windows and boxes say, chosen once at start (core/LauncherTexts.h).
  TextTable Texts;
  // The temporary folder, held from its creation until it is removed, so that nobody can swap
  // it for another or for a link meanwhile.
  os::FolderHold TargetHold;
  // The inner program, held open against writing and deletion from its check after the
  // extraction until its start has been tried.
  os::File InnerSetup;

  // During the extraction only.
  os::File PackFile;         // _SETUP.z, read strictly forward across all entries
  PackedReader PackedBytes;  // the block of PackFile that the entries' reads are served from
  std::int32_t PackedRemaining = 0;  // compressed bytes of the current entry not yet read
  // A sealed launcher's hash of the payload, fed every byte that ReadPacked reads.
  std::optional<os::Sha256> PayloadHash;
  os::File OutFile;          // the output file of the current entry
  ProgressUi* Ui = nullptr;  // the windows the callbacks pump and advance
};

// The one instance, for the whole process.
LauncherState& Launcher();

}  // namespace cv
