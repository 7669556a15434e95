#pragma once

#include "morvelt/export.h"
#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"
#include "platform/media_foundation_writer.h"

// The media types of an export's streams. Each is null if it cannot be made whole.
namespace Tollerwyn::Video {

/// The colours that an export's pictures are made in, and that its stream states.
ColorCodes exportColorCodes(Size size);
/// In whole hertz; 0 for a rate with a term of 0.
uint32_t sampleRateOf(const AudioExportFormat& format);
/// An unknown profile counts as baseline.
eAVEncH264VProfile h264ProfileOf(const VideoExportFormat& format);

Platform::ComPtr<IMFMediaType> createAudioInputType(const AudioExportFormat& format);
Platform::ComPtr<IMFMediaType> createAudioOutputType(const AudioExportFormat& format);

/// What the encoder takes and gives.
Platform::ComPtr<IMFMediaType> createNv12InputType(const VideoExportFormat& format);
Platform::ComPtr<IMFMediaType> createH264OutputType(const VideoExportFormat& format);
/// What the sink writer takes and stores.
Platform::ComPtr<IMFMediaType> createH264StreamType(const VideoExportFormat& format);

} // namespace Tollerwyn::Video
