/*
 * Plays a scripted mono track through the audio access stream and checks positions, seeks and
 * failures frame by frame. A scripted file hands out packets whose samples hold their own index, a
 * decoder registered with the media services returns them one packet late, and the sample source
 * under test joins them into a continuous stream. Any lost, repeated or shifted frame thus shows
 * as a wrong number. The script has to be filled in before open(), because the packet stream works
 * on a copy of it.
 */
#include "core/source/common/media_attr.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/value_objects.h"
#include "engine/source/frameworks/audio/audio_access_stream.h"
#include "engine/source/frameworks/audio/audio_format_record.h"
#include "engine/source/frameworks/media_services.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

namespace Tollerwyn::Video {
namespace {

/// Mono frames that hold their own index.
IPtr<IBufferImage> countingBlock(int64_t first, int64_t frames, int64_t claimedFrames)
{
    // The extra byte keeps the allocation from being empty for a block of no frames; dividing by
    // the frame size still gives the right count, as 4097 / 4 is 1024.
    const auto buffer = MemoryBlockAllocator().allocateSampleBuffer(frames * sizeof(float) + 1);
    const LockedBufferView view(buffer.get());
    std::iota(reinterpret_cast<float*>(view.data), reinterpret_cast<float*>(view.data) + frames, first);
    // The claim is kept apart from the real size, so a test can make a block lie about its length.
    return makeObject<PlanarBufferImage>(claimedFrames, buffer);
}

/// A track as a host's reader gives it: one packet a read, and no notice before the end.
struct TrackScript {
    AudioFormatRecord format{.coding = AudioCoding::Mpeg2Aac,
                             .sampleFormat = AudioSampleFormat::Float,
                             .channels = 1,
                             .sampleRate = 48000,
                             .sampleSize = 32,
                             .framesPerPacket = 1024};
    int64_t packets = 6;
    // What a block really holds; the format's framesPerPacket and the claim below can differ from
    // it.
    int64_t packetFrames = 1024;
    int64_t claimedFrames = 1024;
    // The packet whose first read fails; -1 for none.
    int64_t failsOnceAt = -1;
};

class ScriptedStream final : public Implements<IAudioPacketStream> {
public:
    explicit ScriptedStream(TrackScript script) : script_(std::move(script)) {}

    IMediaAttributes* getMediaInfo() override
    {
        auto info = audioFormatToAttributes(script_.format);
        MediaAttr::setMediaFrameCount(info, script_.packets * script_.packetFrames);
        MediaAttr::setAudioPrimingSamplesDelay(info, script_.format.primingDelay);
        MediaAttr::setAudioSilencePrefix(info, script_.format.silencePrefix);
        return info.take();
    }

    // Takes any position, even past the end, where the next read answers Exhausted.
    int64_t setPosition(int64_t packet) override { return position_ = packet; }

    IBufferImage* read(StreamStatus* status) override
    {
        *status = position_ < script_.packets ? StreamStatus::Ok : StreamStatus::Exhausted;
        // Clearing the mark first lets a second read of the same packet succeed. The position
        // stays put on a failure, as it advances just when a block is returned.
        if (position_ == script_.failsOnceAt) {
            script_.failsOnceAt = -1;
            *status = StreamStatus::Failed;
        }
        if (*status != StreamStatus::Ok)
            return nullptr;
        return countingBlock(position_++ * script_.packetFrames, script_.packetFrames, script_.claimedFrames).take();
    }

private:
    TrackScript script_;
    int64_t position_ = 0;
};

struct ScriptedFile final : Implements<IReaderHandle, IMediaReader> {
    IMediaReader* getReader() override { return retained<IMediaReader>(this); }
    IVideoStreamReader* getVideoStream(uint32_t) override { return nullptr; }
    // Passes the script by value, so later changes to it, or the stream's cleared failure mark, do
    // not cross over.
    IAudioPacketStream* getAudioStream(uint32_t) override { return makeObject<ScriptedStream>(script).take(); }
    IMediaAttributes* getMediaInfo() override { return nullptr; }

    TrackScript script;
};

/// "Decodes" a packet to itself, one packet late. Like the real decoder, it answers a drain with a block even when it
/// holds nothing, and keeps its finished blocks across a flush.
class LateDecoder final : public Implements<IAudioDecoder, IAudioBlockInput, IAudioBlockOutput> {
public:
    explicit LateDecoder(IMediaAttributes* output) : output_(output) {}

    IMediaAttributes* getMediaInfo() override { return retained(output_); }
    IAudioBlockInput* getBlockInput() override { return retained<IAudioBlockInput>(this); }
    IAudioBlockOutput* getBlockOutput() override { return retained<IAudioBlockOutput>(this); }

    AudioDecoderStatus control(AudioDecoderControl code) override
    {
        // A drain finishes the held packet. Any other code just drops it, and finished_ is left
        // alone in both cases, so the reader has to discard stale blocks itself after a seek.
        if (code == AudioDecoderControl::Drain)
            finished_.push_back(held_ ? held_ : countingBlock(0, 0, 0));
        held_.reset();
        return AudioDecoderStatus::Ok;
    }

    AudioDecoderStatus putBlock(IBufferImage* block) override
    {
        // The first packet is merely kept and answers NeedsInput; the second pushes the first out.
        if (const auto earlier = std::exchange(held_, IPtr(block)))
            finished_.push_back(earlier);
        return finished_.empty() ? AudioDecoderStatus::NeedsInput : AudioDecoderStatus::Ok;
    }

    IBufferImage* nextBlock(AudioDecoderStatus* status) override
    {
        *status = finished_.empty() ? AudioDecoderStatus::NoBlock : AudioDecoderStatus::Ok;
        if (finished_.empty())
            return nullptr;
        // Gives its reference away with the block, so the entry is null by the time it is popped.
        IBufferImage* block = finished_.front().take();
        finished_.pop_front();
        return block;
    }

private:
    IPtr<IMediaAttributes> output_;
    IPtr<IBufferImage> held_;
    std::deque<IPtr<IBufferImage>> finished_;
};

struct LateFramework final : Implements<IAudioDecoderFramework, IFrameworkProbe> {
    // Accepts any format and leaves the score as it was.
    Result probe(IUnknown*, int32_t*, IMediaAttributes*, IMediaAttributes*) override { return Result::Ok; }
    IAudioDecoder* createDecoder(IUnknown*, IMediaAttributes*, IMediaAttributes* output) override
    {
        return makeObject<LateDecoder>(output).take();
    }
};

class AudioStream : public testing::Test {
protected:
    AudioStream()
    {
        // The services are shared by the whole process, so the destructor has to shut them down
        // before the next test starts its own.
        startMediaServices(nullptr, {{createFrameworkFactory({lazyObject<IAudioDecoderFramework, LateFramework>()})}});
    }
    ~AudioStream() override { getServiceProvider()->terminate(); }

    IPtr<IAudioSampleSource> open()
    {
        // Null at either step makes open() return null, which the tests take as a refusal.
        const auto factory = query<IAudioSampleSourceFactory>(createAudioAccessStream(nullptr, file_.get(), 0));
        return adopt(factory ? factory->createSampleSource(false) : nullptr);
    }

    /// Reads until the answer is 0 or -1, which must be `last`.
    static std::vector<float> readRest(IAudioSampleSource& source, int32_t last = 0)
    {
        std::vector<float> frames;
        // 700 does not divide 1024, so reads end inside packets and also run across their borders.
        float buffer[700];
        int32_t count = 0;
        while ((count = source.read(std::size(buffer), buffer)) > 0)
            frames.insert(frames.end(), buffer, buffer + count);
        EXPECT_EQ(count, last);
        return frames;
    }

    static std::vector<float> counting(int first, int end, int silence = 0)
    {
        // counting(2112, 6144, 100) gives 100 zeros and then 4032 numbers, 4132 frames in all.
        std::vector<float> frames(silence + end - first);
        std::iota(frames.begin() + silence, frames.end(), first);
        return frames;
    }

    IPtr<ScriptedFile> file_ = makeObject<ScriptedFile>();
    // Refers into file_, and so must be declared after it.
    TrackScript& script_ = file_->script;
};

TEST_F(AudioStream, SeeksAcrossSilenceAndPrimingAndEndsWithTheDecodersTail)
{
    script_.format.silencePrefix = 100;
    script_.format.primingDelay = 2112;
    const auto source = open();
    // The 2112 priming frames are decoded but never heard, while the silence is heard but not in
    // the packets.
    const std::vector<float> whole = counting(2112, 6144, 100);
    EXPECT_EQ(readRest(*source), whole);
    // Reading on after the end must not bring the decoder's tail a second time.
    EXPECT_TRUE(readRest(*source).empty());

    // From position 100 on, the decoded frame is the position - 100 + 2112, and a seek lands on
    // the start of its packet. Position 4000 is frame 6012 in packet 5, which starts at 5120, or
    // position 3108. Position 1059 is frame 3071 in packet 2, whose start at 2048 is still
    // priming, so the first audible position, 100, is reached. One frame later packet 3 begins
    // exactly at 1060.
    const std::pair<int64_t, int64_t> seeks[] = {{-5, 0}, {80, 80}, {1059, 100}, {1060, 1060}, {4000, 3108}};
    for (const auto& [wanted, reached] : seeks) {
        EXPECT_EQ(source->setPosition(wanted), reached);
        EXPECT_EQ(readRest(*source), std::vector(whole.begin() + reached, whole.end()));
        EXPECT_EQ(source->getPosition(), std::ssize(whole));
        // Leave frames unread, and a packet in the decoder, for the next seek to drop.
        float frame = 0;
        source->setPosition(2084);
        source->read(1, &frame);
    }
    // Adding the priming to this position would overflow, yet the seek must still end up behind
    // the last frame.
    EXPECT_GT(source->setPosition(INT64_MAX), std::ssize(whole));
    EXPECT_TRUE(readRest(*source).empty());
}

TEST_F(AudioStream, SeeksByTheFramesThatAnHeAacPacketDecodesTo)
{
    // Bits 00101 0110 0001 0011: band replication over a 24000 Hz mono core, played at 48000 Hz.
    // The record still says 1024 frames a packet, but each decodes to 2048.
    const uint8_t config[] = {0x2B, 0x09, 0x88, 0x00};
    script_.format.cookie = makeObject<DataBlob>(config);
    script_.packetFrames = script_.claimedFrames = 2048;
    const auto source = open();
    // 7500 lies in packet 3, which starts at 3 x 2048 = 6144. Counting by 1024 would have picked
    // packet 7.
    EXPECT_EQ(source->setPosition(7500), 6144);
    EXPECT_EQ(readRest(*source), counting(6144, 12288));
}

TEST_F(AudioStream, ReportsAFailedReadAndRecoversWithASeek)
{
    script_.failsOnceAt = 3;
    const auto source = open();
    // Packets 0 to 2 were read before the failure, but the decoder still holds packet 2, so just
    // 2048 frames come out.
    EXPECT_EQ(readRest(*source, -1), counting(0, 2048));
    // The seek returns to packet 2, the first one whose frames were not delivered.
    EXPECT_EQ(source->setPosition(2048), 2048);
    EXPECT_EQ(readRest(*source), counting(2048, 6144));
}

TEST_F(AudioStream, DistrustsTheSizesOfAReader)
{
    script_.format.coding = AudioCoding::Pcm;
    EXPECT_FALSE(open()) << "no frame size";
    script_.format.frameSize = sizeof(float);
    // Four bytes for each of 2^62 frames is 2^64, which wraps to 0 in 64 bits. The frames must be
    // counted from the buffer's real size instead.
    script_.claimedFrames = int64_t{1} << 62;
    EXPECT_EQ(readRest(*open()), counting(0, 6144));
    // Packets without a single frame end in an error, not in silence or an endless loop.
    script_.packetFrames = 0;
    EXPECT_TRUE(readRest(*open(), -1).empty());
    // With no packet length, positions cannot be turned into packets, and the source is refused at
    // once.
    script_.format.framesPerPacket = 0;
    EXPECT_FALSE(open());
}

} // namespace
} // namespace Tollerwyn::Video
