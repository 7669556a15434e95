#pragma once

#include "engine/source/codecs/mp4/box.h"
#include "engine/source/frameworks/mpeg4/es_descriptor.h"

namespace Tollerwyn::Video::Mp4 {

// A box that is shorter than its layout counts as missing; bytes beyond its layout are ignored.

/// 'colr' of type "nclc" or "nclx". All zero if the codes are cut short.
struct ColrAtom {
    uint16_t primaries = 0;
    uint16_t transfer = 0;
    uint16_t matrix = 0;
    bool fullRange = false;
};

/// 'pasp': the shape of a pixel.
struct PaspAtom {
    uint32_t hSpacing = 0;
    uint32_t vSpacing = 0;
};

/// 'clap': the clean aperture in whole pixels. The offsets are those of its centre from the picture's.
struct ClapAtom {
    int64_t width = 0;
    int64_t height = 0;
    int64_t hOffset = 0;
    int64_t vOffset = 0;
};

/// 'fiel': progressive or interlaced.
struct FielAtom {
    uint8_t fieldCount = 0;
    uint8_t ordering = 0;
};

/// The sample entry of a video track.
struct VideoDescription {
    uint32_t code = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::optional<ColrAtom> colr;
    std::optional<PaspAtom> pasp;
    std::optional<ClapAtom> clap;
    std::optional<FielAtom> fiel;
    std::optional<double> gamma;
    std::optional<EsDescriptor> esds;
    std::vector<uint8_t> avcC;
    std::vector<uint8_t> hvcC;

    static std::optional<VideoDescription> parse(const Box& entry);
};

/// How uncompressed sound is stored.
struct PcmLayout {
    enum Flag : uint32_t { kFloat = 1, kBigEndian = 2, kSigned = 4, kNonInterleaved = 0x20 };

    uint32_t bitsPerChannel = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t framesPerPacket = 0;
    uint32_t flags = 0;
    /// ISO entries let each sample hold as many frames as the sample table's size says. Older entries give that
    /// size as 1, and each sample is a packet of `framesPerPacket`.
    bool isSizedByTable = false;

    /// The size of a sample, whatever the sample table says, unless `isSizedByTable`.
    uint64_t bytesPerPacket() const { return uint64_t{framesPerPacket} * bytesPerFrame; }
};

/// The sample entry of a sound track, in any of its three versions.
struct SoundDescription {
    uint32_t code = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    std::optional<PcmLayout> pcm; ///< For a PCM code whose number format and byte order are known.
    std::optional<EsDescriptor> esds;

    /// In a description table of version 1 (`isoVersion1`), an entry of version 1 has no further fields.
    static std::optional<SoundDescription> parse(const Box& entry, bool isoVersion1);
};

} // namespace Tollerwyn::Video::Mp4
