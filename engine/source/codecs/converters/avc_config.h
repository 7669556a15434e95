#pragma once

#include "base/byte_reader.h"
#include "morvelt/codec_ids.h"

#include <optional>
#include <vector>

namespace Tollerwyn::Video {

inline constexpr uint8_t kStartCode[] = {0, 0, 0, 1};

/// An avcC record (ISO/IEC 14496-15). The parameter sets point into the record's bytes.
struct AvcConfig {
    uint8_t configurationVersion = 0;
    uint8_t profile = 0;
    uint8_t compatibility = 0;
    uint8_t level = 0;
    /// The bytes of the length before each NAL unit, 1 to 4.
    uint8_t nalLengthSize = 4;
    std::vector<ByteReader::Bytes> sequenceParameterSets;
    std::vector<ByteReader::Bytes> pictureParameterSets;
};

/// None if the record is too short for what it counts.
std::optional<AvcConfig> parseAvcC(ByteReader::Bytes record);

// Both are empty without a parameter set of each kind.
std::vector<uint8_t> buildAvcC(const AvcConfig& config);
/// Every set, since a slice may name any of them, each behind a start code.
std::vector<uint8_t> buildStartCodeParameterSets(const AvcConfig& config);

/// Unknown for a sample that is too short to tell.
ByteStreamFormat detectByteStreamFormat(const AvcConfig& config, ByteReader::Bytes sample);

} // namespace Tollerwyn::Video
