/*
 * Chooses which samples a decoder gets so that a wanted frame comes out. A frame index, obtained
 * when the access is created, tells which samples a frame depends on; `plan` uses it to go on with
 * the current run or to start another. Samples are read through a fetcher that locks the reader
 * for its whole life.
 */
#include "engine/source/playback/video_sample_access.h"

#include "core/source/common/media_attr.h"
#include "engine/source/playback/reader_lock.h"

namespace Tollerwyn::Video {
namespace {

/// How many samples past its own a frame may take to come out of the decoder.
constexpr int64_t kLookahead = 20;

class LockedFetcher final : public SampleFetcher {
public:
    explicit LockedFetcher(IVideoStreamReader& reader) : reader_(reader), lock_(reader) {}

    IPtr<IMediaSample> read(int64_t decodeIndex) override
    {
        StreamSampleResult result = reader_.readSample(decodeIndex);
        return result.status == StreamStatus::Ok ? std::move(result.sample) : nullptr;
    }

private:
    IVideoStreamReader& reader_;
    ReaderLock lock_;
};

} // namespace

IPtr<IVideoSampleAccess> VideoSampleAccess::create(IVideoStreamReader* reader, IVideoDecoder* decoder)
{
    const auto info = adopt(reader->getMediaInfo());
    const int64_t frameCount = MediaAttr::getMediaFrameCount(info).value_or(0);
    // Missing values fall to 0 and Unknown, so they fail like invalid ones.
    if (frameCount < 1 || MediaAttr::getVideoCodecID(info).value_or(CodecType::Unknown) == CodecType::Unknown)
        return nullptr;
    return makeObject<VideoSampleAccess>(reader, decoder, FrameIndex::getOrBuild(*reader, *info, frameCount));
}

Result VideoSampleAccess::createCursor(IFrameCursor** cursor)
{
    index_->learnRecoveryPoints(*reader_, 0);
    return SampleAccessBase::createCursor(cursor);
}

Result VideoSampleAccess::setDecoder(IVideoDecoder* decoder)
{
    const ReaderLock lock(*reader_);
    return SampleAccessBase::setDecoder(decoder);
}

std::unique_ptr<SampleFetcher> VideoSampleAccess::openFetcher()
{
    return std::make_unique<LockedFetcher>(*reader_);
}

SampleAccessBase::Plan VideoSampleAccess::plan(const Run& run, int64_t frameIndex, int64_t) const
{
    const int64_t index = decodeIndexOf(frameIndex);
    const DecodeRange ownRun = index_->decodeRange(index);
    // A sample that was fed already may still be in the decoder, if its frame is shown after the last one asked for.
    const bool isOnItsWay = index >= run.position || index_->presentationTimeOf(frameIndex) > run.targetTime;
    // Going on is allowed only if all tests hold: the run must be active and reach the sample, and
    // the picture must still be due, cost less this way and be whole from where the decoder
    // started. For index 100 both plans hold 120; a failed test adds the frame's own range, for a
    // new start.
    if (run.isActive() && index <= run.end && isOnItsWay && run.goesOnCheaperThan(ownRun) &&
        !index_->leads(index, run.origin) && index_->isWholeAt(index, run.origin))
        return {index + kLookahead};
    return {index + kLookahead, ownRun};
}

} // namespace Tollerwyn::Video
