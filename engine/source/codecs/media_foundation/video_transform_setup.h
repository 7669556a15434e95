#pragma once

#include "engine/source/codecs/media_foundation/video_stream_info.h"

namespace Tollerwyn::Video {

/// A decoder transform with its media types set.
struct VideoDecoderTransform {
    /// Holds the Direct3D device of a transform that decodes in hardware. Each decoder has its own, and it must outlive
    /// the transform.
    Platform::ComPtr<IMFDXGIDeviceManager> deviceManager;
    Platform::ComPtr<IMFTransform> transform;
};

/// Finds and configures the system's best decoder for the stream. H.264 is decoded in hardware where the transform and
/// the machine allow it, and in software otherwise.
std::optional<VideoDecoderTransform> openVideoDecoderTransform(const MediaFoundationVideoStreamInfo& stream);

} // namespace Tollerwyn::Video
