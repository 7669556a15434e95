#pragma once

#include "platform/linux/standins/media_foundation/libav.h"
#include "platform/media_foundation.h"

#include <optional>

// Between Media Foundation's types and samples and those of the libav libraries.
namespace Tollerwyn::Platform::StandIn {

inline constexpr AVRational kSampleTimeBase{1, 10'000'000};

/// GUID_NULL without a type, or without the key.
GUID guidOf(IMFMediaType* type, REFGUID key);

/// The pictures of a video type.
struct VideoShape {
    int width = 0;
    int height = 0;
    AVRational frameRate{};

    friend bool operator==(const VideoShape& a, const VideoShape& b)
    {
        return a.width == b.width && a.height == b.height && av_cmp_q(a.frameRate, b.frameRate) == 0;
    }
};

/// Empty unless the type has that subtype, a size and a rate.
std::optional<VideoShape> videoShapeOf(IMFMediaType* type, REFGUID subtype);

/// A copy of the sample's bytes, with its time and duration; null on failure.
AvPtr<AVPacket> makePacket(IMFSample& sample);

/// A context for that encoder, which may be null, that prints nothing. Null on failure.
AvPtr<AVCodecContext> makeEncoder(const AVCodec* codec);

} // namespace Tollerwyn::Platform::StandIn
