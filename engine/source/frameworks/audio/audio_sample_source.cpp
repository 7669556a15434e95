/*
 * Serves a host's reads and moves by pulling frames through a chain of three components that share
 * state_. Creation builds the chain first and then configures it for the wanted format. Reads give
 * the silence prefix, then drop the priming frames, then copy sound, while position_ counts output
 * frames. A move discards everything read ahead and lands on a packet boundary, so it may end
 * before the frame asked for.
 */
#include "engine/source/frameworks/audio/audio_sample_source.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

enum ComponentType : uint32_t { kBlockOutput = 1, kConverter = 2, kStreamSource = 4 };

constexpr int32_t kReadFailed = -1;

} // namespace

IPtr<AudioSampleSource> AudioSampleSource::create(IPtr<IMediaReader> reader, uint32_t streamIndex,
                                                  const AudioFormatRecord& wanted)
{
    // Taken before the reader is moved into the source.
    auto stream = adopt(reader->getAudioStream(streamIndex));
    const auto source = makeObject<AudioSampleSource>();
    source->reader_ = std::move(reader);
    return stream && source->initialize(std::move(stream)) && source->setOutputFormat(wanted) ? source : nullptr;
}

bool AudioSampleSource::initialize(IPtr<IAudioPacketStream> stream)
{
    readAudioFormat(adopt(stream->getMediaInfo()), state_.input);
    primingLeft_ = state_.input.primingDelay;
    // Listed in processing order. The components hold references to state_, which is declared
    // before chain_ and so outlives it.
    chain_.addComponents(
        {ComponentDescriptor::source(makeObject<AudioStreamSource>(state_, std::move(stream)), kStreamSource),
         ComponentDescriptor::stage(makeObject<AudioConverter>(state_), kConverter),
         ComponentDescriptor::sink(makeObject<AudioBlockOutput>(state_), kBlockOutput)});
    streamSource_ = query<IAudioStreamSeek>(chain_.findComponent(kStreamSource));
    blockOutput_ = query<IAudioBlockReader>(chain_.findComponent(kBlockOutput));
    // AudioStreamSource::seek divides by a number that is nonzero only if this one, or the
    // stream's configuration, is.
    return streamSource_ && blockOutput_ && state_.input.framesPerPacket != 0;
}

bool AudioSampleSource::setOutputFormat(const AudioFormatRecord& wanted)
{
    copyAudioFormat(wanted, state_.output);
    // The frame size is tested after the control, since the converter may have rewritten it;
    // readFrames divides by it.
    return chain_.controlComponents(AudioControl::Configure) == 0 && state_.output.frameSize != 0;
}

int32_t AudioSampleSource::read(int32_t frameCount, void* buffer)
{
    // Comes before the buffer check, so a request for 0 frames succeeds even without a buffer.
    if (frameCount <= 0)
        return frameCount;
    if (!buffer)
        return kReadFailed;
    const int32_t frames = guardedAndLogged(failures_, "a read of sound", kReadFailed,
                                            [&] { return readFrames(frameCount, static_cast<uint8_t*>(buffer)); });
    if (frames == kReadFailed)
        hasFailed_ = true;
    else
        position_ += frames;
    return frames;
}

int32_t AudioSampleSource::readFrames(uint32_t frameCount, uint8_t* buffer)
{
    const size_t frameSize = state_.output.frameSize;
    // Silence and sound never share a read: with a prefix of 100 and position 40, a request for
    // 512 frames gets 60.
    if (const int64_t silenceLeft = state_.input.silencePrefix - position_; silenceLeft > 0) {
        const int64_t frames = std::min<int64_t>(frameCount, silenceLeft);
        std::fill_n(buffer, frames * frameSize, 0);
        return static_cast<int32_t>(frames);
    }
    for (;;) {
        // Priming frames are not copied, so their count need not fit the buffer. With a delay of
        // 2112 and blocks of 1024 frames, the loop drops 1024, 1024 and 64, and the next read
        // starts inside the third block.
        const auto bytes = blockOutput_->read(primingLeft_ > 0 ? primingLeft_ : frameCount);
        if (!bytes)
            return kReadFailed;
        const auto frames = static_cast<uint32_t>(bytes->size() / frameSize);
        if (primingLeft_ == 0 || frames == 0) {
            std::copy_n(bytes->data(), bytes->size(), buffer); // GCC 12 copies a range byte by byte.
            return static_cast<int32_t>(frames);
        }
        primingLeft_ -= frames;
    }
}

int64_t AudioSampleSource::setPosition(int64_t frame)
{
    // Far beyond any stream, and far from overflowing.
    constexpr int64_t kLastFrame = INT64_MAX / 2;
    // Staying in place keeps what was decoded ahead. After a failure even the same frame needs a
    // real move.
    if (frame != position_ || hasFailed_)
        position_ = guardedAndLogged(failures_, "a move of the sound's position", position_,
                                     [&] { return seek(std::clamp<int64_t>(frame, 0, kLastFrame)); });
    return position_;
}

int64_t AudioSampleSource::seek(int64_t frame)
{
    const int64_t silence = state_.input.silencePrefix;
    const int64_t priming = state_.input.primingDelay;
    chain_.controlComponents(AudioControl::Discard);
    hasFailed_ = false;
    // With silence 100, priming 2112 and packets of 1024 frames, frame 5000 is decoded frame 7012.
    // The stream reaches 6144, and the answer is 4132.
    const int64_t reached = streamSource_->seek(std::max<int64_t>(frame - silence + priming, 0));
    if (reached > priming) {
        primingLeft_ = 0;
        return reached - priming + silence;
    }
    // The first frames come about as they do on a first read.
    streamSource_->seek(0);
    primingLeft_ = state_.input.primingDelay;
    // In the same stream, frame 1000 reaches only 2048, within the priming, so reading restarts
    // and the answer is 100. Frame 40 lies in the silence and is reached exactly.
    return std::min(frame, silence);
}

} // namespace Tollerwyn::Video
