/*
 * Simulates a video stream and its decoder from a string of picture types, so that tests can check
 * seeking and decoding order without a codec. The stream turns the string into decode order with
 * references, and its samples carry times but no data. The decoder uses a sample's decode time as
 * the index of its picture, tracks which frames had all they need, and writes the frame number or
 * kCorruptFrame into the pixels, where scriptedNumberOf() finds it.
 */
#include "tests/support/scripted_video.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/sample_timing.h"

#include <algorithm>
#include <cstring>

namespace Tollerwyn::Test {

using namespace Video;

namespace {

class OneStreamSource final : public Implements<IReaderHandle, IMediaReader> {
public:
    explicit OneStreamSource(IPtr<IVideoStreamReader> stream) : stream_(std::move(stream)) {}

    IMediaReader* getReader() override { return retained(this); }
    // Hands the caller a reference of its own; there is no stream past index 0.
    IVideoStreamReader* getVideoStream(uint32_t index) override { return index == 0 ? retained(stream_) : nullptr; }
    IAudioPacketStream* getAudioStream(uint32_t) override { return nullptr; }
    IMediaAttributes* getMediaInfo() override { return nullptr; }

private:
    IPtr<IVideoStreamReader> stream_;
};

} // namespace

IPtr<IReaderHandle> makeSourceOf(IPtr<IVideoStreamReader> stream)
{
    return makeObject<OneStreamSource>(std::move(stream));
}

ScriptedStream::ScriptedStream(std::string_view types, bool plansItself) : plansItself_(plansItself)
{
    const auto add = [&](size_t frame) {
        Picture picture{static_cast<int64_t>(frame), types[frame]};
        const char* referable = picture.type == 'b' ? "IPRB" : "IPR";
        // A picture with nothing before it refers to -1, which no decoded frame matches, so it
        // counts as corrupt unless a recovery makes it whole. Frame 0 is taken apart because frame
        // - 1 would wrap.
        if (picture.type != 'I')
            picture.references.push_back(frame == 0 ? -1 : types.find_last_of(referable, frame - 1));
        if (picture.type == 'B' || picture.type == 'b')
            picture.references.push_back(types.find_first_of(referable, frame + 1));
        pictures.push_back(picture);
    };
    // Each anchor goes ahead of the B-pictures shown before it, then come the B and last the b,
    // which may refer to a B. "IbBbP" is decoded as 0, 4, 2, 1, 3. Pictures after the last anchor
    // are not added, so the string should end with I, P or R.
    for (size_t first = 0, anchor; (anchor = types.find_first_of("IPR", first)) != types.npos; first = anchor + 1) {
        add(anchor);
        for (const char type : {'B', 'b'}) {
            for (size_t frame = first; frame < anchor; ++frame) {
                if (types[frame] == type)
                    add(frame);
            }
        }
    }

    MediaAttr::setMediaFrameCount(info, std::ssize(pictures));
    MediaAttr::setVideoCodecID(info, CodecType::H264);
    MediaAttr::setImgSize(info, kScriptedSize);
    MediaAttr::setImgDisplaySize(info, kScriptedSize);
}

StreamSampleResult ScriptedStream::getSampleInfo(int64_t index)
{
    ++descriptions;
    if (index < 0 || index >= sampleCount())
        return {};
    const char type = pictures[index].type;
    // The decode time is the index itself, which processSample() relies on. An R is marked as a
    // key frame just like an I.
    const auto timing = createSampleTiming(timeOf(pictures[index].frame), index, 10, type == 'I' || type == 'R');
    return {makeImageFrame(timing.get(), nullptr), StreamStatus::Ok};
}

StreamSampleResult ScriptedStream::readSample(int64_t index)
{
    // An index out of range throws here, while getSampleInfo() answers an empty result. A
    // successful read also counts as a description.
    return unreadableFrames.contains(pictures.at(index).frame) ? StreamSampleResult{} : getSampleInfo(index);
}

void ScriptedStream::lockReader(bool lock)
{
    if (lock)
        mutex_.lock();
    // The depth changes only while the mutex is held: after locking and before unlocking.
    lockDepth += lock ? 1 : -1;
    if (!lock)
        mutex_.unlock();
}

Result ScriptedStream::createSampleAccess(IVideoDecoder* decoder, IVideoSampleAccess** access)
{
    *access = createPluginDecodeCursor(this, decoder).take();
    return Result::Ok;
}

bool ScriptedStream::hasDependencies()
{
    return std::ranges::any_of(pictures, [](const Picture& picture) { return picture.type != 'I'; });
}

int64_t ScriptedStream::keyFrameBefore(int64_t decodeIndex) const
{
    const int64_t frame = pictures.at(decodeIndex).frame;
    while (decodeIndex > 0 && (pictures[decodeIndex].type != 'I' || pictures[decodeIndex].frame > frame))
        --decodeIndex;
    return decodeIndex;
}

PlannedSample ScriptedStream::plannedSample(int64_t decodeIndex)
{
    const Picture& picture = pictures.at(decodeIndex);
    // The key frame is given as a distance, zero or negative: -2 for the b of "IbI".
    return {timeOf(picture.frame), static_cast<int16_t>(keyFrameBefore(decodeIndex) - decodeIndex),
            picture.type == 'b'};
}

int64_t ScriptedStream::decodeIndexOf(int64_t frameIndex)
{
    const auto found = std::ranges::find(pictures, frameIndex, &Picture::frame);
    return found == pictures.end() ? -1 : found - pictures.begin();
}

std::unique_ptr<SampleFetcher> ScriptedStream::openFetcher()
{
    struct Fetcher : SampleFetcher {
        explicit Fetcher(ScriptedStream& source) : stream(source) {}
        // Goes through readSample(), so unreadableFrames applies here too. The stream must outlive
        // the fetcher.
        IPtr<IMediaSample> read(int64_t index) override { return stream.readSample(index).sample; }
        ScriptedStream& stream;
    };
    return std::make_unique<Fetcher>(*this);
}

int64_t ScriptedStream::recoveryFrames(int64_t index)
{
    ++recoveryReads;
    return pictures.at(index).type == 'R' ? statedRecovery : 0;
}

void* ScriptedStream::findInterface(const Uid& id)
{
    // Without plansItself the interface is denied, so callers that ask for it must do their own
    // planning.
    return id == ISampleAccessProvider::iid && !plansItself_ ? nullptr : Implements::findInterface(id);
}

ScriptedStreamDecoder::ScriptedStreamDecoder(IPtr<ScriptedStream> stream, size_t delay)
    : stream_(std::move(stream)), delay_(delay)
{
    MediaAttr::setImgSize(info, kScriptedSize);
    MediaAttr::setImgDisplaySize(info, kScriptedSize);
    MediaAttr::setVideoPixelFormat(info, PixelFormat::Bgra);
}

DecoderStatus ScriptedStreamDecoder::control(DecoderControl code)
{
    if (code == DecoderControl::Reset || code == DecoderControl::StartRun) {
        isStarted_ = false;
        soundFrames_.clear();
        heldFrames_.clear();
    }
    isDraining_ = code == DecoderControl::Drain;
    // Affects only samples fed from now on. Frames already held keep the choice made when they
    // came, so a drain still gives out the wanted ones.
    discards_ = code != DecoderControl::DeliverFrames;
    return Status::Ok;
}

DecoderStatus ScriptedStreamDecoder::processSample(IMediaSample* sample)
{
    const ScriptedStream::Picture& picture = stream_->pictures.at(*timesOf(adopt(sample).get()).decodeTime);
    // A refusal returns before any state changes, so the same sample can be fed again.
    if (const Status status = onSample ? onSample(picture.frame) : Status::Ok; status != Status::Ok)
        return status;
    if (!isStarted_ && picture.type != 'I' && picture.type != 'R')
        return Status::NeedsKeyFrame;

    if (!std::exchange(isStarted_, true)) {
        start_ = picture.frame;
        // The R counts itself, hence the one more: in "RPPPP" the count goes from 4 to 3 at the R
        // and reaches 0 at frame 3, the first whole one. Frame 4 is then whole through its
        // reference.
        anchorsToRecovery_ = picture.type == 'R' ? kScriptedRecovery + 1 : 0;
    }
    fedFrames.push_back(picture.frame);
    const bool isRecovered =
        picture.type != 'B' && picture.type != 'b' && anchorsToRecovery_ > 0 && --anchorsToRecovery_ == 0;
    if (isRecovered ||
        std::ranges::all_of(picture.references, [&](int64_t frame) { return soundFrames_.contains(frame); }))
        soundFrames_.insert(picture.frame);
    heldFrames_[picture.frame] = !discards_;
    return Status::Ok;
}

IMediaSample* ScriptedStreamDecoder::fetchFrame(Status* status)
{
    *status = fetchStatus.value_or(Status::NeedsInput);
    // Frames leave in display order, and only while more than delay_ are held: with a delay of 2,
    // holding 0, 2 and 4 releases 0. A drain empties the map. Dropped frames are removed too, and
    // the loop tries the next.
    while (!fetchStatus && heldFrames_.size() > (isDraining_ ? 0 : delay_)) {
        const auto held = heldFrames_.extract(heldFrames_.begin());
        if (!held.mapped() || (isDraining_ && dropsOnDrain && dropsOnDrain(held.key(), start_)) ||
            (dropsLeading && held.key() < start_))
            continue;
        FrameRequest request({.pixelFormat = PixelFormat::Bgra, .codedSize = kScriptedSize});
        const auto timing = createSampleTiming({ScriptedStream::timeOf(held.key())});
        auto frame = MemoryBlockAllocator().allocateDecodedFrame(timing.get(), &request);
        const MemoryBlock pixels = getSampleMemoryBuffer(frame.get())->writePlane(0);
        // Takes the place of real pixels: the number fills the first eight bytes and the rest
        // stays zero.
        const int64_t number = soundFrames_.contains(held.key()) ? held.key() : kCorruptFrame;
        std::memset(pixels.data, 0, pixels.size);
        std::memcpy(pixels.data, &number, sizeof number);
        *status = Status::Ok;
        return frame.take();
    }
    return nullptr;
}

int64_t scriptedNumberOf(IMediaSample* frame)
{
    // Remains the answer when the frame has no memory buffer.
    int64_t number = kNoFrame;
    if (const auto image = getSampleMemoryBuffer(frame))
        std::memcpy(&number, image->readPlane(0).data, sizeof number);
    return number;
}

} // namespace Tollerwyn::Test
