#pragma once

#include "engine/source/frameworks/media_writer.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// The multiplexer's side of a stream input. A host's audio source is given it too.
struct IExportStreamInput : IUnknown {
    static constexpr InterfaceId<IExportStreamInput> iid{"9102F06B-DC2E-764D-848C-D43C301A3AAE"};

    virtual void prepare() = 0;
    virtual void finish() = 0;
    virtual void attach(IUnknown* /*owner*/) {}
};

/// Moves a writer's times into the video's range, and has the host's source render them until the range ends.
class VideoExportStreamInput final : public Implements<IWriterVideoInput, IExportStreamInput> {
public:
    using Source = IExportVideoSource;

    VideoExportStreamInput(IPtr<Source> source, const MediaTimeRange& range, const WriterVideoStreamInfo& stream)
        : source_(std::move(source)), range_(range), stream_(stream)
    {}

    void prepare() override;
    bool read(const MediaTime* time, ITextureSample* target) override;
    void finish() override;

private:
    const IPtr<Source> source_;
    const MediaTimeRange range_;
    const WriterVideoStreamInfo stream_;
};

/// Passes a writer's reads to the host's source, which must itself end at the end of the range.
class AudioExportStreamInput final : public Implements<IWriterAudioInput, IExportStreamInput> {
public:
    using Source = IExportAudioSource;

    AudioExportStreamInput(IPtr<Source> source, const MediaTimeRange& range, const WriterAudioStreamInfo& stream)
        : source_(std::move(source)), range_(range), stream_(stream)
    {}

    void prepare() override;
    int32_t read(uint32_t maxFrames, ISegmentList* buffer) override { return source_->read(maxFrames, buffer); }
    void finish() override;

private:
    const IPtr<Source> source_;
    const MediaTimeRange range_;
    const WriterAudioStreamInfo stream_;
};

} // namespace Tollerwyn::Video
