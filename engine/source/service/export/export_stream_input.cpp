/*
 * Lets a writer pull an export's media from the host's sources. The writer's times count from the
 * start of the range, so a video read is shifted into the source's own time and refused at the
 * range's end. Both kinds of input tell their source the range and format beforehand and the end
 * afterwards.
 */
#include "engine/source/service/export/export_stream_input.h"

#include "core/source/common/pixel_format_table.h"

#include <optional>

namespace Tollerwyn::Video {

namespace {

/// The time that lies `elapsed` after the start of the range, in the scale of `elapsed`; empty from the range's end on.
std::optional<MediaTime> timeInRange(const MediaTime& elapsed, const MediaTimeRange& range)
{
    if (elapsed.scale == range.scale) {
        // For a range of 100 to 200 in the same scale, 99 elapsed gives 199, while 100 gives 200
        // and so nothing: the end is excluded.
        const MediaTime time{range.start + elapsed.value, elapsed.scale};
        return time.value < range.end ? std::optional(time) : std::nullopt;
    }
    // Rounding must not let in the frame that starts just at the end.
    constexpr int64_t kRoundingUnits = 2;
    const int64_t start = toWriterUnits(range.start, range.scale);
    // With start 1000 and end 2000 in writer units, 997 elapsed still passes (1999), but 998
    // counts as the end.
    if (start + kRoundingUnits + toWriterUnits(elapsed.value, elapsed.scale) >= toWriterUnits(range.end, range.scale))
        return std::nullopt;
    return MediaTime{fromWriterUnits(start, elapsed.scale) + elapsed.value, elapsed.scale};
}

} // namespace

void VideoExportStreamInput::prepare()
{
    const ExportVideoDescription description{stream_.frameRate, stream_.size, pixelFormatRowForCode(stream_.format)};
    source_->prepare(&range_, &description);
}

bool VideoExportStreamInput::read(const MediaTime* time, ITextureSample* target)
{
    const std::optional<MediaTime> sourceTime = timeInRange(*time, range_);
    return sourceTime && source_->read(&*sourceTime, target);
}

void VideoExportStreamInput::finish()
{
    // The range's end is given even if the export stopped earlier.
    const MediaTime end{range_.end, range_.scale};
    source_->finish(&end);
}

void AudioExportStreamInput::prepare()
{
    const ExportAudioDescription description{.sampleRate = stream_.sampleRate,
                                             .bytesPerPacket = stream_.bytesPerFrame(),
                                             .bytesPerFrame = stream_.bytesPerFrame(),
                                             .channels = stream_.channels,
                                             .bitsPerSample = stream_.bitsPerSample};
    source_->prepare(&range_, &description, static_cast<IExportStreamInput*>(this));
}

void AudioExportStreamInput::finish()
{
    const MediaTime end{range_.end, range_.scale};
    source_->finish(&end);
}

} // namespace Tollerwyn::Video
