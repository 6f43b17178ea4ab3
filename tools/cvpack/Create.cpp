// cvpack create: every regular file of a folder into a package.
//
// Entries are cut into pieces (BlockDeflate.h), compressed on several threads, each streamed
// through deflate into a Spill (memory while small, a temporary file beyond that), while this
// thread appends the finished ones to the payload in catalogue order, each entry's pieces between
// its zlib header and trailer. Workers never run more than a window of plain bytes ahead of the
// appender, so memory and temporary space stay bounded whatever the folder holds, and a large file
// keeps every thread busy. An entry's stream depends only on its bytes and the level, so the
// package is the same for any --jobs.
//
// All three files are written under temporary names in the medium folder and renamed into place
// only when all are complete; on any failure or interrupt the temporaries go and an earlier package
// stays.
#include <algorithm>
#include <map>
#include <memory>

#include <zlib.h>

#include "base/UpperAscii.h"
#include "cvpack/Commands.h"
#include "cvpack/FindingCodes.h"
#include "cvpack/Loudness.h"
#include "cvpack/NameChecks.h"
#include "cvpack/OrderedWork.h"
#include "cvpack/PackageSwap.h"
#include "cvpack/PeImage.h"
#include "cvpack/Progress.h"
#include "cvpack/Report.h"
#include "cvpack/Seal.h"
#include "cvpack/SingleFile.h"
#include "cvpack/SourceFile.h"
#include "cvpack/Spill.h"
#include "cvpack/Stamp.h"
#include "cvpack/WindowsProgram.h"
#include "os/Utf8Face.h"
#include "packwriter/BlockDeflate.h"

namespace cvpack {
namespace {

struct Source {
  std::string Name;   // UTF-8, as the folder holds it
  std::string Bytes;  // the name in the package's code page
  std::string Path;
  std::int64_t Size = 0;
  FileStamp Stamp;  // before it is read
};

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\ncvpack: ") + line;
  return text;
}

// verify fails a package without the inner setup program, or with one that Windows would not
// start for the launcher: create refuses to make one. The name is compared as verify and the
// launcher compare it (IsInnerSetupName), and every file of that name is judged by its headers,
// before anything is packed.
void AddInnerSetupProblems(const std::vector<Source>& sources, const std::string& folder,
                           std::vector<std::string>& problems) {
  bool found = false;
  for (const Source& source : sources) {
    if (!IsInnerSetupName(source.Name)) continue;
    found = true;
    try {
      const std::string fault = InnerSetupFault(CheckProgramFile(source.Path));
      if (!fault.empty()) problems.push_back(source.Path + ": " + fault);
    } catch (const cv::Failure& failure) {
      problems.push_back(failure.what());
    }
  }
  if (!found) {
    problems.push_back(folder + " holds no file named " + cv::kInnerSetupName +
                       ", the program the launcher starts once it has unpacked the files");
  }
}

// Every problem is reported at once, so that one run shows all that needs fixing.
std::vector<Source> CollectSources(const CreateOptions& options) {
  std::vector<std::string> problems;
  std::vector<Source> sources;
  // In name order, so that the problems read the same on every file system and every run.
  std::vector<os::utf8::FolderEntry> listing = os::utf8::ListFolder(options.Source);
  std::sort(listing.begin(), listing.end(),
            [](const os::utf8::FolderEntry& a, const os::utf8::FolderEntry& b) {
              return a.Name < b.Name;
            });
  for (const os::utf8::FolderEntry& entry : listing) {
    const std::string path = os::utf8::Join(options.Source, entry.Name);
    if (entry.Kind == os::utf8::EntryKind::kFolder) {
      problems.push_back(path + " is a folder; a package holds files only");
      continue;
    }
    if (entry.Kind != os::utf8::EntryKind::kFile) {
      problems.push_back(path + " is not a regular file");
      continue;
    }
    if (!options.FollowLinks) {
      const std::string link = LinkOutOfFolder(options.Source, path);
      if (!link.empty()) {
        problems.push_back(link);
        continue;
      }
    }
    Source source{entry.Name, {}, path, entry.Size, {}};
    try {
      source.Stamp = StampOf(path);
      source.Size = source.Stamp.Size;
    } catch (const cv::Failure& failure) {
      problems.push_back(failure.what());
      continue;
    }
    const std::string problem = SourceNameFaults(entry.Name, options.CodePage, source.Bytes);
    if (!problem.empty()) problems.push_back("name " + Quoted(entry.Name) + ": " + problem);
    if (source.Size > options.Limits.MaxEntrySize) {
      problems.push_back(path + " is " + std::to_string(source.Size) +
                         " bytes; an entry holds at most " +
                         std::to_string(options.Limits.MaxEntrySize));
    }
    sources.push_back(source);
  }
  std::sort(sources.begin(), sources.end(),
            [](const Source& a, const Source& b) { return a.Bytes < b.Bytes; });
  std::map<std::string, const Source*> folded;
  for (const Source& source : sources) {
    const auto [it, fresh] = folded.emplace(os::utf8::FoldCase(source.Name), &source);
    if (!fresh) {
      problems.push_back("names " + Quoted(it->second->Name) + " and " + Quoted(source.Name) +
                         " are the same without regard to case");
    }
  }
  InPlaceRenameClash renameClash;
  for (const Source& source : sources) {
    const std::string clash =
        renameClash.Add(source.Name, [&source] { return Quoted(source.Name); });
    if (!clash.empty()) problems.push_back(clash);
  }
  if (listing.empty()) {
    problems.push_back(options.Source + " holds no files; a package needs at least " +
                       cv::kInnerSetupName + ", the program the launcher starts");
  } else {
    AddInnerSetupProblems(sources, options.Source, problems);
  }
  if (!problems.empty()) throw cv::Failure(Join(problems));
  return sources;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  os::utf8::File file = os::utf8::File::Create(path);
  file.WriteExact(bytes.data(), bytes.size());
  file.Flush();
  file.Close();
}

std::string ReadWholeFile(const std::string& path) {
  os::utf8::File file = os::utf8::File::OpenPlainRead(path);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadExact(&bytes[0], bytes.size());
  return bytes;
}

std::string MakeBlock(const CreateOptions& options) {
  std::string title;
  if (!os::utf8::Encode(options.Title, options.CodePage, title)) {
    throw cv::Failure("the title cannot be encoded in code page " +
                      std::to_string(options.CodePage));
  }
  if (title.size() > static_cast<std::size_t>(cv::kMaxTitleLength)) {
    throw cv::Failure("the title is " + std::to_string(title.size()) + " bytes long in code page " +
                      std::to_string(options.CodePage) + "; at most " +
                      std::to_string(cv::kMaxTitleLength) + " fit");
  }
  if (options.BlockFile.empty()) return cv::MakeBlockFile(title);
  try {
    return cv::MakeBlockFile(title, ReadWholeFile(options.BlockFile));
  } catch (const cv::Failure& failure) {
    throw cv::Failure(options.BlockFile + ": " + failure.what());
  }
}

// One piece of one entry's stream (packwriter/BlockDeflate.h), as a worker compressed it.
struct Piece {
  std::size_t Entry = 0;
  std::int64_t Index = 0;
  std::unique_ptr<Spill> Stream;
  cv::PieceResult Result;
};

// How far the workers may run ahead of the appender: this many pieces' plain bytes per thread.
// The window is counted in bytes rather than pieces because a run of small files costs next to
// nothing: a window of four pieces per thread ran dry behind one slow piece at the head (a
// repetitive 128 KiB piece at level 9 can take four times what the average one does), which left
// half the threads idle on a folder of many small files. What the window holds is deflated, so at
// most about this many pieces' bytes per thread.
constexpr std::int64_t kWindowPiecesPerThread = 16;
// A piece counts for at least this much, so that a folder of empty or tiny files does not start
// tens of thousands of pieces at once.
constexpr std::int64_t kLeastPieceWeight = std::int64_t{4} * 1024;

// Piece index of from into to, on a worker's own scratch.
cv::PieceResult Compress(const Source& from, std::int64_t index, const CreateOptions& options,
                         Spill& to, Progress& progress, const cv::StopCheck& stop,
                         cv::PieceScratch& scratch) {
  // No limit here: the appender measures the whole payload even past its limit (WritePayload).
  const cv::PieceSink sink = [&](const std::uint8_t* bytes, std::size_t count) {
    to.Write(bytes, count);
  };
  try {
    const cv::PieceResult result = cv::DeflatePiece(
        from.Path, from.Size, index, options.Level, options.Limits.MaxEntrySize, sink,
        [&progress](std::int64_t n) { progress.Advance(n); }, stop, scratch);
    to.Finish();
    return result;
  } catch (const cv::Failure& failure) {
    throw cv::Failure(from.Path + ": " + failure.what());
  }
}

// Once every piece of source is read: the same size and time as before, or it is refused.
void RefuseChangedSource(const Source& source, const CreateOptions& options) {
  if (options.AfterReading) options.AfterReading(source.Path);
  if (StampOf(source.Path) == source.Stamp) return;
  throw cv::Failure(source.Path +
                    " changed while it was read (its size or modification time is not what it "
                    "was before); pack again once nothing writes to it");
}

// The payload in catalogue order; returns the records. The pieces are compressed side by side
// (OrderedWork.h) and appended as their turns come, each entry's between its zlib header and
// trailer.
std::vector<cv::TPackEntry> WritePayload(const std::vector<Source>& sources,
                                         const CreateOptions& options,
                                         const std::string& tempPrefix, os::utf8::File& payload) {
  std::int64_t plainTotal = 0;
  std::int64_t pieceCount = 0;
  for (const Source& source : sources) {
    plainTotal += source.Size;
    pieceCount += cv::PieceCount(source.Size, options.Level);
  }
  Progress progress("create", plainTotal, options.Quiet);
  const std::string header = cv::ZlibHeader(options.Level);
  std::vector<cv::TPackEntry> entries;
  std::int64_t payloadSize = 0;
  // Once the payload has passed the limit, the rest is compressed only to be measured, so that
  // the failure can say by how much the whole would pass it: that much has to be left out.
  std::string firstOver;  // the source whose bytes passed it first
  const auto fits = [&](const std::string& what, std::int64_t size) {
    if (firstOver.empty() && size > options.Limits.MaxPayloadSize - payloadSize) firstOver = what;
    payloadSize += size;
    return firstOver.empty();
  };
  std::int64_t entryStart = 0;
  std::uint32_t adler = 1;
  const auto appendPiece = [&](Piece& piece) {
    const Source& source = sources[piece.Entry];
    if (piece.Index == 0) {
      entryStart = payloadSize;
      if (fits(source.Path, static_cast<std::int64_t>(header.size()))) {
        payload.WriteExact(header.data(), header.size());
      }
      adler = 1;
    }
    if (fits(source.Path, piece.Stream->Size())) piece.Stream->CopyTo(payload);
    adler = static_cast<std::uint32_t>(
        adler32_combine(adler, piece.Result.Adler, static_cast<z_off_t>(piece.Result.PlainSize)));
    progress.Tick();
    if (piece.Index + 1 < cv::PieceCount(source.Size, options.Level)) return true;
    RefuseChangedSource(source, options);
    const std::string trailer = cv::ZlibTrailer(adler);
    if (!fits(source.Path, static_cast<std::int64_t>(trailer.size()))) return true;
    payload.WriteExact(trailer.data(), trailer.size());
    entries.push_back(
        cv::MakeEntry(source.Bytes, static_cast<std::int32_t>(payloadSize - entryStart), adler));
    SayEntry(source.Name, progress);
    return true;
  };

  const unsigned threads = ThreadsFor(options.Jobs, pieceCount);
  const std::int64_t pieceSize = cv::PieceSize(options.Level);
  OrderedWork<cv::PieceScratch, Piece> work(
      threads, static_cast<std::uint64_t>(kWindowPiecesPerThread * pieceSize) * threads,
      [] { return std::make_unique<cv::PieceScratch>(); }, appendPiece,
      [&progress] { progress.Tick(); });
  std::size_t number = 0;  // the piece's in the whole payload, which names its spill
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const Source& source = sources[k];
    const std::int64_t count = cv::PieceCount(source.Size, options.Level);
    for (std::int64_t i = 0; i < count; ++i) {
      const std::string spill = tempPrefix + std::to_string(number++) + ".tmp";
      const std::int64_t plain = std::min(pieceSize, source.Size - i * pieceSize);
      work.Submit(
          [&, k, i, spill](cv::PieceScratch& scratch) {
            Piece piece;
            piece.Entry = k;
            piece.Index = i;
            piece.Stream = std::make_unique<Spill>(spill);
            piece.Result = Compress(
                sources[k], i, options, *piece.Stream, progress, [&work] { return work.Stopped(); },
                scratch);
            return piece;
          },
          static_cast<std::uint64_t>(std::max(plain, kLeastPieceWeight)));
    }
  }
  work.Finish();
  if (!firstOver.empty()) {
    try {
      cv::CheckPayloadGrowth(0, payloadSize, options.Limits.MaxPayloadSize);
    } catch (const cv::Failure& failure) {
      throw cv::Failure(failure.what() + std::string(" (") + std::to_string(payloadSize) +
                        " bytes in all; " + firstOver + " is the first file that does not fit)");
    }
  }
  return entries;
}

// Like extract, create replaces nothing unasked: a package in the medium folder, under any letter
// case, stays unless --force is given.
void RefuseExistingPackage(const std::string& medium) {
  if (!os::utf8::IsFolder(medium)) return;
  const std::vector<os::utf8::FolderEntry> listing = os::utf8::ListFolder(medium);
  std::string found;
  for (const char* name : {cv::kCatalogueName, cv::kPayloadName, cv::kBlockFileName}) {
    for (const os::utf8::FolderEntry& entry : listing) {
      if (cv::UpperAscii(entry.Name) == cv::UpperAscii(name)) {
        found += (found.empty() ? "" : ", ") + entry.Name;
      }
    }
  }
  if (!found.empty()) {
    throw cv::Failure(medium + " holds a package already (" + found + "); --force replaces it");
  }
}

// What is worth knowing about a package made without fault.
std::vector<Finding> NotesOn(const std::vector<Source>& sources, const CreateOptions& options) {
  std::vector<Finding> notes;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::string note = EntryNameNote(sources[k].Bytes, options.CodePage);
    if (!note.empty()) {
      notes.push_back({FindingCode::kNameNote, static_cast<std::int32_t>(k),
                       Quoted(sources[k].Name) + " " + note});
    }
  }
  return notes;
}

bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A launcher without a profile reads the names and the title in the system's ANSI code page: each
// one beyond ASCII reads right only where that is the code page they were written in.
std::vector<Finding> WarningsOn(const std::vector<Source>& sources, const CreateOptions& options) {
  std::vector<Finding> warnings;
  if (!options.Profile.empty()) return warnings;
  const std::string why = " reads right only where the ANSI code page is " +
                          std::to_string(options.CodePage) +
                          "; give --profile to make it right everywhere";
  for (std::size_t k = 0; k < sources.size(); ++k) {
    if (!IsPlainAscii(sources[k].Name)) {
      warnings.push_back({FindingCode::kNameNeedsProfile, static_cast<std::int32_t>(k),
                          Quoted(sources[k].Name) + why});
    }
  }
  if (!IsPlainAscii(options.Title)) {
    warnings.push_back(
        {FindingCode::kNameNeedsProfile, kNoEntry, "the title " + Quoted(options.Title) + why});
  }
  return warnings;
}

// The name of the launcher in the medium folder: the one there already in any letter case (the
// folder is read as Windows reads it), else setup.exe.
std::string LauncherName(const std::string& medium) {
  const std::string wanted = os::utf8::FoldCase("setup.exe");
  for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(medium)) {
    if (entry.Kind == os::utf8::EntryKind::kFile && os::utf8::FoldCase(entry.Name) == wanted) {
      return entry.Name;
    }
  }
  return "setup.exe";
}

// The medium folder, made if it was not there; one that this run made goes again if the run
// fails, unless something else was put in it meanwhile.
class MadeFolder {
 public:
  explicit MadeFolder(std::string path)
      : path_(std::move(path)), made_(os::utf8::CreateFolder(path_)) {
    if (!made_ && !os::utf8::IsFolder(path_)) throw cv::Failure(path_ + " is not a folder");
  }
  ~MadeFolder() {
    if (made_) os::utf8::RemoveFolder(path_);
  }
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;
  void Keep() { made_ = false; }

 private:
  const std::string path_;
  bool made_;
};

// The profile a single file is stamped with: the publisher's, or the launcher's own texts.
StampRequest SingleFileRequest(const CreateOptions& options) {
  StampRequest request;
  if (options.Profile.empty()) {
    request.Profile = DefaultSingleFileProfile(options.CodePage);
  } else {
    request = RequestFromFile(options.Profile, options.CodePage);
  }
  return request;
}

// Stamps the launcher with the ranges of the parts after its image (and the seal request holds),
// which the profile's size does not depend on: the image stamped with empty ranges and an empty
// seal is as long as the final one.
std::vector<std::uint8_t> StampForParts(const CreateOptions& options, StampRequest& request,
                                        std::uint64_t imageSize, const SingleFileParts& parts) {
  const auto size = [](const std::string& path) {
    return static_cast<std::uint64_t>(os::utf8::File::OpenRead(path).Size());
  };
  request.Profile.Carried =
      CarriedRanges(imageSize, size(parts.Catalogue), size(parts.Payload), size(parts.BlockFile));
  StampedLauncher stamped = StampWithRequest(options.Launcher, request);
  if (stamped.Bytes.size() != imageSize) {
    throw cv::Failure(options.Launcher + ": stamped with the package's place it came out " +
                      std::to_string(stamped.Bytes.size()) + " bytes instead of " +
                      std::to_string(imageSize));
  }
  return std::move(stamped.Bytes);
}

}  // namespace

int Create(const CreateOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  if (!os::utf8::IsFolder(options.Source)) throw cv::Failure(options.Source + " is not a folder");
  const bool single = !options.SingleFile.empty();
  if (single) {
    if (!options.Force && os::utf8::Exists(options.SingleFile)) {
      throw cv::Failure(options.SingleFile + " exists; --force replaces it");
    }
  } else {
    for (const std::string& line : FinishStoppedSwaps(options.Medium)) {
      if (Chatty()) Complain("note: " + line);
    }
    if (!options.Force) RefuseExistingPackage(options.Medium);
  }
  const std::string block = MakeBlock(options);
  // Stamped before anything is written, so that a bad profile or launcher leaves the medium as
  // it was.
  StampedLauncher stamped;
  StampRequest singleRequest;
  if (single) {
    singleRequest = SingleFileRequest(options);
    // With the fields of a sealed single file, so that the image is as long as the final one.
    singleRequest.Profile.Carried = CarriedRanges(0, 0, 0, 0);
    singleRequest.Profile.Seal.Present = true;
    stamped = StampWithRequest(options.Launcher, singleRequest);
  } else if (!options.Profile.empty()) {
    stamped = StampFromFiles(options.Launcher, options.Profile, options.CodePage);
  }
  const std::vector<Source> sources = CollectSources(options);
  if (options.AfterListing) options.AfterListing();
  const std::string folder = single ? FolderOf(options.SingleFile) : options.Medium;
  MadeFolder made(folder);
  if (os::utf8::SameFolder(options.Source, folder)) {
    throw cv::Failure(single ? "the single file must not be written into the source folder"
                             : "the medium folder must not be the source folder");
  }

  const std::string prefix =
      os::utf8::Join(folder, ".cvpack-" + std::to_string(os::utf8::ProcessId()) + ".");
  TempFile payloadTemp(NewFileName(prefix, cv::kPayloadName));
  os::utf8::File payload = os::utf8::File::Create(payloadTemp.Path());
  const std::vector<cv::TPackEntry> entries = WritePayload(sources, options, prefix, payload);
  const std::int64_t payloadSize = payload.Size();
  payload.Flush();
  payload.Close();
  TempFile catalogueTemp(NewFileName(prefix, cv::kCatalogueName));
  WriteWholeFile(catalogueTemp.Path(), cv::EncodeCatalogue(entries));
  TempFile blockTemp(NewFileName(prefix, cv::kBlockFileName));
  WriteWholeFile(blockTemp.Path(), block);
  // Sealed to the files as written, before they are put in place: a failure leaves the medium as
  // it was.
  if (options.Seal && !single) {
    SealStamped(stamped, SealOf(catalogueTemp.Path(), payloadTemp.Path(), blockTemp.Path()));
  }

  std::string launcher;
  if (single) {
    const SingleFileParts parts{catalogueTemp.Path(), payloadTemp.Path(), blockTemp.Path()};
    // A single file is always sealed: nobody can swap what it carries for a package of their own.
    singleRequest.Profile.Seal = SealOf(parts.Catalogue, parts.Payload, parts.BlockFile);
    std::vector<std::uint8_t> image =
        StampForParts(options, singleRequest, stamped.Bytes.size(), parts);
    const std::size_t checkSumOffset = PeImage::Parse(image, options.Launcher).CheckSumOffset();
    WriteSingleFile(options.SingleFile, std::move(image), parts, checkSumOffset);
    made.Keep();
    launcher = options.SingleFile;
  } else {
    {
      // An interrupt waits for the swap, which is renames only: otherwise it could leave the
      // earlier package moved aside and the new one not yet in place.
      const os::utf8::InterruptsHeld held;
      SwapPackage(options.Medium, prefix,
                  {{&payloadTemp, cv::kPayloadName},
                   {&catalogueTemp, cv::kCatalogueName},
                   {&blockTemp, cv::kBlockFileName}});
      made.Keep();
    }
    if (!options.Profile.empty()) {
      launcher = os::utf8::Join(options.Medium, LauncherName(options.Medium));
      WriteFileWhole(launcher, stamped.Bytes);
    }
  }

  if (!Chatty()) return kDoneStatus;
  std::vector<Finding> notes = NotesOn(sources, options);
  const std::vector<Finding> warnings = WarningsOn(sources, options);
  std::int64_t plainTotal = 0;
  for (const Source& source : sources) plainTotal += source.Size;
  if (options.Json) {
    Output out;
    out << "{\n  \"command\": \"create\",\n  \"medium\": " +
               JsonString(single ? options.SingleFile : options.Medium) +
               ",\n  \"title\": " + JsonString(options.Title) + ",\n  \"entries\": [";
    for (std::size_t k = 0; k < sources.size(); ++k) {
      out << JsonEntryLead(static_cast<std::int32_t>(k)) + "{\"index\": " + std::to_string(k) +
                 ", \"name\": " + JsonString(sources[k].Name) +
                 ", \"size\": " + std::to_string(sources[k].Size) +
                 ", \"packed_size\": " + std::to_string(entries[k].PackedSize) +
                 ", \"adler32\": \"" + AdlerHex(entries[k].Adler) + "\"}";
    }
    out << JsonEntriesEnd(static_cast<std::int32_t>(sources.size()));
    out << "  \"entry_count\": " + std::to_string(sources.size()) + ",\n";
    out << "  \"unpacked_total\": " + std::to_string(plainTotal) + ",\n";
    out << "  \"payload_size\": " + std::to_string(payloadSize) + ",\n";
    if (!launcher.empty()) out << "  \"launcher\": " + JsonString(launcher) + ",\n";
    notes.insert(notes.end(), warnings.begin(), warnings.end());
    out << "  \"notes\": " + FindingsJson(notes) + ",\n  \"ok\": true\n}\n";
    return kDoneStatus;
  }
  for (const Finding& note : notes) Complain("note: " + note.Text);
  for (const Finding& warning : warnings) Complain("warning: " + warning.Text);
  os::utf8::WriteOut("packed " + std::to_string(sources.size()) + " files (" +
                     HumanBytes(plainTotal) + ") into " + HumanBytes(payloadSize) + " in " +
                     (single ? options.SingleFile : options.Medium) + "\n");
  if (!launcher.empty()) {
    const std::string profile =
        options.Profile.empty() ? "the launcher's own texts" : options.Profile;
    os::utf8::WriteOut((single ? "wrote the single file " : "stamped ") + launcher + " from " +
                       options.Launcher + " with " + profile +
                       (options.Seal ? ", sealed to the package" : "") + "\n");
  }
  return kDoneStatus;
}

}  // namespace cvpack
