#pragma once

#include "morvelt/codec_descriptor.h"
#include "morvelt/geometry.h"
#include "morvelt/memory_block.h"
#include "morvelt/pixel_format.h"

// What the host's reader and decoder plug-ins have in common: lists of bytes, and the descriptions of formats.

namespace Tollerwyn::Video {

/// The bytes of a sample, in one or more runs.
struct IBufferList : IUnknown {
    static constexpr InterfaceId<IBufferList> iid{"F8BAC810-F7EA-4F65-9BC9-486AD87C4984"};

    /// The array and its bytes stay valid until the unlock.
    virtual Result lockBuffers(const MemoryBlock** buffers, uint64_t* count) = 0;
    virtual void unlockBuffers() = 0;
};

/// A codec and the pictures that it codes. A size that is not known is zero.
struct VideoFormatDescriptor {
    Uid formatId; ///< Of HostVideoFormat.
    /// A four-character code; from a reader of DNx, the compression id. Without a format id, the file's own tag:
    /// MPEG-4 Visual is known by its tags in AVI ("FMP4", "XVID", "DIVX", "DX50", "MP4V").
    uint32_t code = 0;
    uint32_t reserved0 = 0;
    Size codedSize;
    Rect cleanAperture;
    Size displaySize;
    /// A transform in 16.16 fixed point; the identity as made.
    int32_t displayMatrix[6]{65536, 0, 0, 65536, 0, 0};
    ChromaCode chroma = ChromaCode::NotGiven;
    uint8_t bitDepth = 0;
    uint8_t reserved1[2]{};
    ColorCodes colorCodes;
    uint8_t reserved2[32]{};
};
static_assert(sizeof(VideoFormatDescriptor) == 120 && offsetof(VideoFormatDescriptor, codedSize) == 24 &&
              offsetof(VideoFormatDescriptor, chroma) == 80 && offsetof(VideoFormatDescriptor, colorCodes) == 84);

namespace HostAudioFormat {
inline constexpr Uid kPcm{"E1E31111-E41A-4A2B-8BEB-14F7FC0BABF3"};
/// The descriptor's code tells the codec.
inline constexpr Uid kCompressed{"8F0DF51D-20C1-4EFD-BF0C-56723EC79E5B"};

/// AAC whose private data is an MPEG-4 elementary-stream descriptor.
inline constexpr uint32_t kAacWithDescriptor = hostFourCc("aac ");
/// AAC whose private data is the AudioSpecificConfig alone.
inline constexpr uint32_t kAac = hostFourCc("AAC ");
inline constexpr uint32_t kMpeg2Aac = hostFourCc("M2AC");
} // namespace HostAudioFormat

/// A coding of sound.
struct AudioFormatDescriptor {
    static constexpr uint32_t kFloat = 0x1;
    static constexpr uint32_t kBigEndian = 0x2;
    static constexpr uint32_t kSigned = 0x4;
    static constexpr uint32_t kPlanar = 0x20;

    Uid formatId; ///< Of HostAudioFormat.
    uint32_t code = 0;
    uint32_t reserved0 = 0;
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 1;
    uint32_t reserved1 = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t flags = 0;
    uint64_t reserved2 = 0;
};
static_assert(sizeof(AudioFormatDescriptor) == 64 && offsetof(AudioFormatDescriptor, rateNumerator) == 24 &&
              offsetof(AudioFormatDescriptor, framesPerPacket) == 36 && offsetof(AudioFormatDescriptor, flags) == 52);

inline constexpr uint64_t kMaxPrivateDataSize = 0x20000;

/// A format, made by the module. Its one buffer, which may be empty, is the codec's private data: the 'avcC' record of
/// H.264, the 'hvcC' record of HEVC where the file has one (its samples then have the lengths that it gives), the
/// decoder configuration of H.263, the start of a DNx frame.
struct IVideoFormat : IBufferList {
    static constexpr InterfaceId<IVideoFormat, IBufferList> iid{"F2CF45DB-9BF3-412A-B11B-AB6B60E8F046"};

    virtual const VideoFormatDescriptor* record() = 0;
};

/// The same for sound.
struct IAudioFormat : IBufferList {
    static constexpr InterfaceId<IAudioFormat, IBufferList> iid{"68C5AAA8-5ADE-4FCC-B606-EBA3578DCF3D"};

    virtual const AudioFormatDescriptor* record() = 0;
};

} // namespace Tollerwyn::Video
