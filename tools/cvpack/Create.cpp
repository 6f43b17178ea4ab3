// cvpack create: every regular file of a folder into a package.
//
// Entries are compressed on several threads, each streamed through deflate into a Spill (memory
// while small, a temporary file beyond that), while this thread appends the finished ones to the
// payload in catalogue order. Workers never run more than a window of entries ahead of the
// appender, so memory and temporary space stay bounded whatever the folder holds. An entry's
// stream depends only on its bytes and the level, so the package is the same for any --jobs.
//
// All three files are written under temporary names in the medium folder and renamed into place
// only when all are complete; on any failure the temporaries go and an earlier package stays.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Commands.h"
#include "Host.h"
#include "NameRules.h"
#include "PackageSwap.h"
#include "Progress.h"
#include "Spill.h"

namespace cvpack {
namespace {

struct Source {
  std::string Name;   // UTF-8, as the folder holds it
  std::string Bytes;  // the name in the package's code page
  std::string Path;
  std::int64_t Size = 0;
};

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\ncvpack: ") + line;
  return text;
}

// Every problem is reported at once, so that one run shows all that needs fixing.
std::vector<Source> CollectSources(const CreateOptions& options) {
  std::vector<std::string> problems;
  std::vector<Source> sources;
  for (const host::FolderEntry& entry : host::ListFolder(options.Source)) {
    const std::string path = host::Join(options.Source, entry.Name);
    if (entry.Kind == host::EntryKind::kFolder) {
      problems.push_back(path + " is a folder; a package holds files only");
      continue;
    }
    if (entry.Kind != host::EntryKind::kFile) {
      problems.push_back(path + " is not a regular file");
      continue;
    }
    Source source{entry.Name, {}, path, entry.Size};
    const std::string problem = SourceNameProblem(entry.Name, options.CodePage, source.Bytes);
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
    const auto [it, fresh] = folded.emplace(host::FoldCase(source.Name), &source);
    if (!fresh) {
      problems.push_back("names " + Quoted(it->second->Name) + " and " + Quoted(source.Name) +
                         " are the same without regard to case");
    }
  }
  if (!problems.empty()) throw cv::Failure(Join(problems));
  return sources;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  host::File file = host::File::Create(path);
  file.WriteExact(bytes.data(), bytes.size());
  file.Flush();
  file.Close();
}

std::string ReadWholeFile(const std::string& path) {
  host::File file = host::File::OpenRead(path);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadExact(&bytes[0], bytes.size());
  return bytes;
}

std::string MakeBlock(const CreateOptions& options) {
  std::string title;
  if (!host::Encode(options.Title, options.CodePage, title)) {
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

struct Job {
  const Source* From = nullptr;
  std::unique_ptr<Spill> Stream;
  cv::DeflateResult Result;
  bool Done = false;
};

class ParallelCompressor {
 public:
  ParallelCompressor(const std::vector<Source>& sources, const CreateOptions& options,
                     const std::string& tempPrefix, Progress& progress)
      : options_(options), tempPrefix_(tempPrefix), progress_(progress), jobs_(sources.size()) {
    for (std::size_t k = 0; k < sources.size(); ++k) jobs_[k].From = &sources[k];
    unsigned threads = options.Jobs != 0 ? options.Jobs : std::thread::hardware_concurrency();
    threads = std::max(1u, std::min<unsigned>(threads, std::max<std::size_t>(1, sources.size())));
    // Two entries per thread keep every thread busy while the appender copies one out.
    window_ = 2 * std::size_t{threads};
    try {
      for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
      StopAndJoin();
      throw;
    }
  }

  ~ParallelCompressor() { StopAndJoin(); }

  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;

  // Waits for entry k, redrawing the progress bar meanwhile. The first failure of any entry
  // is passed on: the others were stopped because of it.
  Job& Wait(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!jobs_[k].Done && !firstError_) {
      changed_.wait_for(lock, std::chrono::milliseconds(100));
      progress_.Tick();
    }
    if (firstError_) std::rethrow_exception(firstError_);
    return jobs_[k];
  }

  // Entry k is in the payload: its spill goes, and a worker may start one more entry.
  void Appended(std::size_t k) {
    jobs_[k].Stream.reset();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      appended_ = k + 1;
    }
    changed_.notify_all();
  }

 private:
  void StopAndJoin() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void Work() {
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(
            lock, [this] { return stop_ || next_ >= jobs_.size() || next_ < appended_ + window_; });
        if (stop_ || next_ >= jobs_.size()) return;
        k = next_++;
      }
      Job& job = jobs_[k];
      std::exception_ptr error;
      try {
        job.Stream = std::make_unique<Spill>(tempPrefix_ + std::to_string(k) + ".tmp");
        job.Result = Compress(*job.From, *job.Stream);
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job.Done = true;
        if (error && !stop_) firstError_ = error;
        if (error) stop_ = true;
      }
      changed_.notify_all();
    }
  }

  cv::DeflateResult Compress(const Source& from, Spill& to) {
    host::File in = host::File::OpenRead(from.Path);
    const auto source = [&](std::uint8_t* buffer, std::size_t size) {
      if (stopRequested()) throw cv::Failure("stopped");
      const std::size_t n = in.ReadSome(buffer, size);
      progress_.Advance(static_cast<std::int64_t>(n));
      return n;
    };
    // An entry that alone outgrows the payload is refused before it is compressed in full.
    const auto sink = [&](const std::uint8_t* bytes, std::size_t count) {
      cv::CheckPayloadGrowth(to.Size(), static_cast<std::int64_t>(count),
                             options_.Limits.MaxPayloadSize);
      to.Write(bytes, count);
    };
    try {
      const cv::DeflateResult result =
          cv::DeflateStream(source, sink, options_.Level, options_.Limits.MaxEntrySize);
      to.Finish();
      in.Close();
      return result;
    } catch (const cv::Failure& failure) {
      throw cv::Failure(from.Path + ": " + failure.what());
    }
  }

  bool stopRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  }

  const CreateOptions& options_;
  const std::string& tempPrefix_;
  Progress& progress_;
  std::vector<Job> jobs_;
  std::size_t window_ = 2;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t appended_ = 0;
  bool stop_ = false;
  std::exception_ptr firstError_;
  std::vector<std::thread> threads_;  // last, so that they end before the state they use
};

// The payload in catalogue order; returns the records.
std::vector<cv::TPackEntry> WritePayload(const std::vector<Source>& sources,
                                         const CreateOptions& options,
                                         const std::string& tempPrefix, host::File& payload) {
  for (const Source& source : sources) {
    const std::string note = EntryNameNote(source.Bytes, options.CodePage);
    if (!note.empty()) Complain("note: " + Quoted(source.Name) + " " + note);
  }
  std::int64_t plainTotal = 0;
  for (const Source& source : sources) plainTotal += source.Size;
  Progress progress("create", plainTotal, options.Quiet);
  ParallelCompressor compressor(sources, options, tempPrefix, progress);
  std::vector<cv::TPackEntry> entries;
  std::int64_t payloadSize = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    Job& job = compressor.Wait(k);
    try {
      cv::CheckPayloadGrowth(payloadSize, job.Result.PackedSize, options.Limits.MaxPayloadSize);
    } catch (const cv::Failure& failure) {
      throw cv::Failure("adding " + sources[k].Path + ": " + failure.what());
    }
    job.Stream->CopyTo(payload);
    payloadSize += job.Result.PackedSize;
    entries.push_back(cv::MakeEntry(
        sources[k].Bytes, static_cast<std::int32_t>(job.Result.PackedSize), job.Result.Adler));
    compressor.Appended(k);
  }
  return entries;
}

// Like extract, create replaces nothing unasked: a package in the medium folder, under any letter
// case, stays unless --force is given.
void RefuseExistingPackage(const std::string& medium) {
  if (!host::IsFolder(medium)) return;
  const std::vector<host::FolderEntry> listing = host::ListFolder(medium);
  std::string found;
  for (const char* name : {cv::kCatalogueName, cv::kPayloadName, cv::kBlockFileName}) {
    for (const host::FolderEntry& entry : listing) {
      if (UpperAscii(entry.Name) == UpperAscii(name)) {
        found += (found.empty() ? "" : ", ") + entry.Name;
      }
    }
  }
  if (!found.empty()) {
    throw cv::Failure(medium + " holds a package already (" + found + "); --force replaces it");
  }
}

}  // namespace

int Create(const CreateOptions& options) {
  host::CheckCodePage(options.CodePage);
  if (!host::IsFolder(options.Source)) throw cv::Failure(options.Source + " is not a folder");
  if (!options.Force) RefuseExistingPackage(options.Medium);
  const std::string block = MakeBlock(options);
  const std::vector<Source> sources = CollectSources(options);
  host::MakeFolder(options.Medium);
  if (host::SameFolder(options.Source, options.Medium)) {
    throw cv::Failure("the medium folder must not be the source folder");
  }

  const std::string prefix =
      host::Join(options.Medium, ".cvpack-" + std::to_string(host::ProcessId()) + ".");
  TempFile payloadTemp(NewFileName(prefix, cv::kPayloadName));
  host::File payload = host::File::Create(payloadTemp.Path());
  const std::vector<cv::TPackEntry> entries = WritePayload(sources, options, prefix, payload);
  const std::int64_t payloadSize = payload.Size();
  payload.Flush();
  payload.Close();
  TempFile catalogueTemp(NewFileName(prefix, cv::kCatalogueName));
  WriteWholeFile(catalogueTemp.Path(), cv::EncodeCatalogue(entries));
  TempFile blockTemp(NewFileName(prefix, cv::kBlockFileName));
  WriteWholeFile(blockTemp.Path(), block);

  SwapPackage(options.Medium, prefix,
              {{payloadTemp.Path(), cv::kPayloadName},
               {catalogueTemp.Path(), cv::kCatalogueName},
               {blockTemp.Path(), cv::kBlockFileName}});

  const bool hasSetup = std::any_of(sources.begin(), sources.end(), [](const Source& source) {
    return UpperAscii(source.Bytes) == UpperAscii(cv::kInnerSetupName);
  });
  if (!hasSetup) {
    Complain(std::string("note: no file is named ") + cv::kInnerSetupName +
             ": the launcher will unpack the files and start nothing");
  }
  for (const Source& source : sources) {
    const std::string note = EntryNameNote(source.Bytes, options.CodePage);
    if (!note.empty()) Complain("note: " + Quoted(source.Name) + " " + note);
  }
  std::int64_t plainTotal = 0;
  for (const Source& source : sources) plainTotal += source.Size;
  host::WriteOut("packed " + std::to_string(sources.size()) + " files (" + HumanBytes(plainTotal) +
                 ") into " + HumanBytes(payloadSize) + " in " + options.Medium + "\n");
  return 0;
}

}  // namespace cvpack
