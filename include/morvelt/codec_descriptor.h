#pragma once

#include "morvelt/uid.h"

namespace Tollerwyn::Video {

/// The ids by which the host's readers and decoders name the families of video codecs.
namespace HostVideoFormat {
inline constexpr Uid kDv{"186424E8-7C3E-4444-B43E-C76EF61BB5FA"};
inline constexpr Uid kMotionJpeg{"A8379578-4D56-4D2D-B2EC-D174A87CFF53"};
inline constexpr Uid kH263{"4B2A5740-8013-4C09-9EAA-3A67B737DD14"};
inline constexpr Uid kH264{"B36C4E4A-D404-4DB6-9D71-F32155DC3B23"};
inline constexpr Uid kAvcIntra{"63D3B0CD-4B46-4E09-932E-FF5CDCABBFF2"};
inline constexpr Uid kHevc{"5BD23C43-D7A6-4B8E-B65B-FC06AE0444C8"};
inline constexpr Uid kMpeg2{"D8520C50-12F5-486A-BBE0-EB4A77AF70BD"};
inline constexpr Uid kMpeg2Hd422{"8F34751A-1B07-4236-AE99-1509DD81E21D"};
inline constexpr Uid kProRes{"049E07DB-9CE4-45F7-A395-666F5BF314EA"};
inline constexpr Uid kDnx{"9561F9CA-B873-4F5F-90E7-FEB1C1940465"};
} // namespace HostVideoFormat

/// A four-character code as the host stores it: the first character in the lowest byte.
constexpr uint32_t hostFourCc(const char (&text)[5])
{
    uint32_t code = 0;
    for (int i = 3; i >= 0; --i)
        code = code << 8 | static_cast<uint8_t>(text[i]);
    return code;
}

/// The vertical divisor of the chroma planes in the high four bits, the horizontal one in the low four.
enum class ChromaCode : uint8_t { NotGiven = 0, Chroma444 = 0x11, Chroma422 = 0x12, Chroma420 = 0x22 };

/// A video codec as the host names it.
struct VideoCodecDescriptor {
    Uid formatId;
    /// A four-character code; for DNx the compression id.
    uint32_t code = 0;
    uint8_t reserved[4]{};
    ChromaCode chroma = ChromaCode::NotGiven;
    /// 0 if not given.
    uint8_t bitDepth = 0;
};
static_assert(sizeof(VideoCodecDescriptor) == 28 && offsetof(VideoCodecDescriptor, chroma) == 24);

} // namespace Tollerwyn::Video
