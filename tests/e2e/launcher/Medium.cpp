/*
 * Builds an install medium on disk and checks what the inner program reported after a run.
 * MakeMedium turns a plan into a list of entries, writes the package from it and returns the same
 * list. The Expect helpers later compare that list with the run's log, so both sides rest on the
 * same names and bytes.
 */
#include "launcher/Medium.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "harness/Config.h"
#include "harness/InnerSetupLog.h"
#include "harness/Subprocess.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

std::string Compress(const std::string& data, int level) {
  // An upper bound going in; compress2 overwrites it with the real length, to which the buffer is
  // then cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

void PutLE32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

Medium MakeMedium(const Session& session, const std::string& name, const MediumPlan& plan) {
  Medium medium;
  medium.folder = session.Folder() + "/" + name;
  fs::create_directories(medium.folder);
  medium.launcher = medium.folder + "/setup.exe";
  // Throws if the target already exists, so each medium in a session needs its own name.
  fs::copy_file(WinProgram("setup.exe"), medium.launcher);

  medium.files.push_back(
      {"Setup.exe", plan.innerProgram.value_or(ReadText(WinProgram("innersetup.exe"))), {}, false});
  if (!plan.innerSettings.empty()) {
    medium.files.push_back({"innersetup.ini", plan.innerSettings, {}, false});
  }
  medium.files.insert(medium.files.end(), plan.files.begin(), plan.files.end());

  std::string catalogue;
  std::string payload;
  for (const MediumFile& file : medium.files) {
    std::string stream = Compress(file.data, file.stored ? 0 : 9);
    // Flipped before the length is recorded, so the catalogue still gives the right size and the
    // checksum of the intact data.
    if (file.corruptStream) stream[stream.size() / 2] ^= 0x5A;
    // A length byte, then the name from offset 1; the size at 81 leaves room for 80 name bytes,
    // and a longer name would be overwritten there.
    std::string record(93, '\0');
    record[0] = static_cast<char>(file.name.size());
    record.replace(1, file.name.size(), file.name);
    PutLE32(record, 81, static_cast<std::uint32_t>(stream.size()));
    PutLE32(record, 85, file.adler.value_or(Adler32Of(file.data)));
    catalogue += record;
    // Streams lie end to end in catalogue order: with sizes 100 and 40, the second starts at 100.
    payload += stream;
  }
  std::string count(4, '\0');
  PutLE32(count, 0, static_cast<std::uint32_t>(medium.files.size()));
  WriteText(medium.folder + "/_SETUP.LST", catalogue + count);
  WriteText(medium.folder + "/_SETUP.z", payload);
  // Built with at least 556 bytes so that offset 296 exists, then cut: a blockFileSize of 100
  // gives 100 zero bytes and no title.
  std::string block(std::max<std::size_t>(plan.blockFileSize, 556), '\0');
  block.replace(296, plan.title.size(), plan.title);
  WriteText(medium.folder + "/_SETUP.LIB", block.substr(0, plan.blockFileSize));
  return medium;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TemporaryFolders(const Session& session) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(session.TempFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("~cv", 0) == 0) names.push_back(name);
  }
  return names;
}

void ExpectAllFilesArrived(const InnerSetupRun& inner, const Medium& medium) {
  for (const MediumFile& file : medium.files) {
    const InnerSetupFile* seen = inner.File(file.name);
    // Ends only this function; a caller's later checks still run.
    ASSERT_NE(seen, nullptr) << file.name;
    EXPECT_EQ(seen->size, file.data.size()) << file.name;
    EXPECT_EQ(seen->adler32, Adler32Of(file.data)) << file.name;
  }
  // Catches extra files, which the loop cannot notice.
  EXPECT_EQ(inner.files.size(), medium.files.size());
}

void ExpectACompleteHandOver(const Session& session, const RunResult& result,
                             const Medium& medium) {
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  ExpectAllFilesArrived(runs[0], medium);
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

}  // namespace e2e
