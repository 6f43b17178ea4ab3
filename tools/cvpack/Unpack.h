// One entry inflated exactly as the launcher inflates it: through the same InflateStream, fed by
// a read callback that hands out no more than the entry's PackedSize bytes of the payload, and
// judged as the launcher judges it (a false result or an Adler-32 that is not the catalogue's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Host.h"
#include "Medium.h"
#include "Progress.h"

namespace cvpack {

using PlainSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// Inflates entry from payload (payloadSize bytes long) into sink, which may be empty. Returns
// empty when the launcher would have unpacked it, else what it would have failed on. Failures of
// the sink come back the same way.
std::string InflateEntry(host::File& payload, std::int64_t payloadSize, const MediumEntry& entry,
                         const PlainSink& sink, Progress& progress);

}  // namespace cvpack
