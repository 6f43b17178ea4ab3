// One entry inflated the three ways cvpack can (streamed through zlib as the launcher does, whole
// through libdeflate into the reader's buffer, whole into room a sink gives), over arbitrary
// bytes. The promise: the same fault in the same words, the same oddity and, for a sound entry,
// the same bytes, whichever way.
//
// Input: four bytes of the catalogue's Adler-32 (little-endian), then the entry's bytes, which
// stand in the payload between others.
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvpack/Unpack.h"
#include "os/Utf8Face.h"

namespace {

// Small, so that short inputs reach past it too.
constexpr std::size_t kCap = 4096;

void Require(bool condition, const char* what) {
  if (condition) return;
  const std::string summary = std::string("the ways of inflating an entry disagree: ") + what;
  __sanitizer_report_error_summary(summary.c_str());
  std::abort();
}

struct Outcome {
  std::string Fault, Oddity, Plain;
};

std::string PayloadPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/cv-entry-fuzz-" +
           std::to_string(::getpid());
  }();
  return path;
}

Outcome Inflate(const cvpack::MediumEntry& entry, int way) {
  os::utf8::File file = os::utf8::File::OpenRead(PayloadPath());
  cvpack::PayloadReader reader(file, kCap);
  Outcome outcome;
  std::vector<std::uint8_t> room;
  cvpack::PlainSink sink{[&outcome](const std::uint8_t* bytes, std::size_t count) {
                           outcome.Plain.append(reinterpret_cast<const char*>(bytes), count);
                         },
                         {},
                         {}};
  if (way == 2) {
    sink.Room = [&room](std::size_t wanted, std::size_t& size) {
      room.assign(wanted, 0);
      size = wanted;
      return room.data();
    };
  }
  cvpack::Progress progress("fuzz", file.Size(), true);
  cvpack::Finding oddity;
  outcome.Fault = cvpack::InflateEntry(
                      reader, file.Size(), entry, sink, progress, oddity,
                      way == 0 ? cvpack::Inflating::kStreamed : cvpack::Inflating::kWholeWhereSmall)
                      .Text;
  outcome.Oddity = oddity.Text;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  cvpack::MediumEntry entry;
  entry.Record.Adler = static_cast<std::uint32_t>(data[0]) | std::uint32_t{data[1]} << 8 |
                       std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
  entry.Record.PackedSize = static_cast<std::int32_t>(size - 4);
  entry.Offset = 3;
  {
    os::utf8::File payload = os::utf8::File::Create(PayloadPath());
    payload.WriteExact("abc", 3);
    payload.WriteExact(data + 4, size - 4);
    payload.WriteExact("next", 4);
    payload.Close();
  }
  const Outcome streamed = Inflate(entry, 0);
  for (int way : {1, 2}) {
    const Outcome whole = Inflate(entry, way);
    Require(whole.Fault == streamed.Fault, "the fault");
    Require(whole.Oddity == streamed.Oddity, "the oddity");
    Require(!streamed.Fault.empty() || whole.Plain == streamed.Plain, "the bytes");
  }
  return 0;
}
