#pragma once

#include "morvelt/memory_block.h"
#include "morvelt/texture.h"

#include <cstddef>

// Where an export's pictures and sound come from. The module reads a source on threads of its own.

namespace Tollerwyn::Video {

/// `value` / `scale` seconds.
struct MediaTime {
    int64_t value = 0;
    int32_t scale = 0;
    int32_t padding = 0;
};
static_assert(sizeof(MediaTime) == 16);

/// From `start` up to, and not including, `end`, in units of 1 / `scale` seconds.
struct MediaTimeRange {
    int64_t start = 0;
    int64_t end = 0;
    int32_t scale = 0;
    int32_t padding = 0;
};
static_assert(sizeof(MediaTimeRange) == 24);

/// `numerator` / `denominator` per second. The denominator comes first.
struct ExportRate {
    uint32_t denominator = 0;
    uint32_t numerator = 0;
};
static_assert(sizeof(ExportRate) == 8);

/// The pictures that a video source is to render.
struct ExportVideoDescription {
    ExportRate frameRate;
    Size size;
    PixelRow row = PixelRow::Nv12;
    ColorCodes colorCodes;
    /// The identity.
    double transform[6]{1.0, 0, 0, 1.0, 0, 0};
    uint8_t reserved[56]{};
};
static_assert(sizeof(ExportVideoDescription) == 128 && offsetof(ExportVideoDescription, row) == 16 &&
              offsetof(ExportVideoDescription, transform) == 24);

/// The interleaved integer PCM that an audio source is to deliver.
struct ExportAudioDescription {
    uint32_t rateDenominator = 1;
    uint32_t sampleRate = 0;
    char formatCode[8]{'l', 'p', 'c', 'm'};
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 1;
    uint32_t bytesPerFrame = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(ExportAudioDescription) == 40);

/// Renders pictures on request. The player offers one: IPlaybackModel::getRenderControl.
struct IExportVideoSource : IUnknown {
    static constexpr InterfaceId<IExportVideoSource> iid{"8D971777-A1D9-4241-BD9C-D0740E573DE0"};

    virtual void prepare(const MediaTimeRange* range, const ExportVideoDescription* description) = 0;
    /// False ends the video.
    virtual bool read(const MediaTime* time, ITextureSample* target) = 0;
    virtual void finish(const MediaTime* end) = 0;
};

struct IExportAudioSource : IUnknown {
    static constexpr InterfaceId<IExportAudioSource> iid{"2799B321-FCE3-45BC-9DC0-F3ADF1BCDF83"};

    /// `input` identifies the module's side of the stream.
    virtual void prepare(const MediaTimeRange* range, const ExportAudioDescription* description, IUnknown* input) = 0;
    /// Writes up to `maxFrames` frames into the buffer and answers how many; 0 or less ends the sound.
    virtual int32_t read(uint32_t maxFrames, ISegmentList* buffer) = 0;
    virtual void finish(const MediaTime* end) = 0;
};

} // namespace Tollerwyn::Video
