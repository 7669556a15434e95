#pragma once

#include "base/failure_log.h"
#include "engine/source/frameworks/sample_access.h"
#include "engine/source/frameworks/video_access_stream.h"
#include "graphics/filter/image_filter.h"
#include "morvelt/implements.h"

#include <memory>
#include <mutex>

namespace Tollerwyn::Video {

/// One video stream of a source, with the decoder and the filters that the framework managers choose for it.
///
/// Any thread may call it, also while one of its task groups runs: a group has its own references to all that it uses.
/// Groups of one stream run one at a time. The stream's lock is taken before the reader's.
class VideoAccessStream2 final : public Implements<IVideoAccessStream> {
public:
    VideoAccessStream2(IReaderHandle* source, int32_t streamIndex) : source_(source), streamIndex_(streamIndex) {}

    Result open(IMediaAttributes* attributes) override;
    Result close() override;
    /// After a failure the stream stays open, and decodes as before.
    Result reconfigure(IMediaAttributes* attributes) override;
    ITaskGroup* createDecodeTaskGroup(ISamplePackageContext* context, bool holdReader) const override;
    uint32_t getSerial() override { return serial_; }

private:
    using Stages = std::vector<IPtr<IImageFilter>>;

    IPtr<IVideoStreamReader> getVideoStream() const;
    IPtr<IVideoDecoder> makeDecoder(IMediaAttributes* attributes) const;
    /// Empty on failure.
    Stages makeStages(IVideoDecoder* decoder, IMediaAttributes* attributes) const;
    Result configured(Stages stages);

    const IPtr<IReaderHandle> source_;
    const int32_t streamIndex_;
    std::atomic<uint32_t> serial_{1};

    /// Held while the stream calls its reader, the framework managers and the decoder they make, none of which calls
    /// back into the stream.
    mutable std::mutex mutex_;
    IPtr<IMediaAttributes> streamInfo_;
    IPtr<IVideoSampleAccess> sampleAccess_;
    Stages stages_; ///< Empty while the stream is closed.
    /// Shared with the decode tasks, which may outlive the stream.
    const std::shared_ptr<FailureLog> decodeFailures_ = std::make_shared<FailureLog>("The decode task");
    FailureLog setupFailures_{"An access stream"};
};

} // namespace Tollerwyn::Video
