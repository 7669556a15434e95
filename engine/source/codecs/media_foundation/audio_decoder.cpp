/*
 * Decodes audio blocks by passing them through a chain of four components: input, transform,
 * combiner and output. They share one state object, whose hand-off list carries samples from each
 * stage to the next and whose status carries failures back to the caller. A block put in is
 * copied, one sample per plane, and pushed down the chain; the combiner merges what arrives into
 * one sample, and the output queues it. Fetching a block first flushes the earlier stages and then
 * takes the oldest entry of the queue.
 */
#include "engine/source/codecs/media_foundation/audio_decoder.h"

#include "core/source/common/memory_buffers.h"
#include "engine/source/codecs/media_foundation/audio_transform.h"
#include "engine/source/frameworks/component_chain.h"

#include <algorithm>
#include <deque>

namespace Tollerwyn::Video {

using Platform::ComPtr;
using Platform::MediaBufferLock;

namespace {

// Each value names one component in the chain, and the decoder finds its input and output again by
// these numbers.
enum ComponentType : uint32_t { kBlockInput = 3, kTransform = 4, kBlockOutput = 8, kCombiner = 16 };

/// Copies each plane of a block into a sample, and pushes them down the chain.
class AudioBlockInputComponent final : public ComponentObject<IAudioBlockInput> {
public:
    explicit AudioBlockInputComponent(AudioDecoderState& state) : state_(state) {}

    // The input holds nothing back between blocks, so there is nothing to flush.
    bool stop() override { return true; }

    AudioDecoderStatus putBlock(IBufferImage* block) override
    {
        if (!block || block->planeCount() == 0)
            return AudioDecoderStatus::BadBlock;
        std::vector<ComPtr<IMFSample>> samples;
        for (uint32_t plane = 0; plane < block->planeCount(); ++plane) {
            // All planes are copied before the hand-off is touched, so a failed copy leaves the
            // shared state as it was.
            samples.push_back(copyPlane(*block, plane));
            if (!samples.back())
                return AudioDecoderStatus::Failed;
        }
        if (!isAttached())
            return AudioDecoderStatus::Failed;
        // This replaces whatever the hand-off still held, so later stages see the planes of this
        // block alone.
        state_.handOff = std::move(samples);
        startNext();
        // The stages that ran under `startNext` write to the shared status, which is how a failure
        // in the combiner reaches whoever put the block.
        return state_.status;
    }

private:
    ComPtr<IMFSample> copyPlane(IBufferImage& block, uint32_t plane)
    {
        // The view must stay alive until the copy below is done, as its data pointer is read
        // there.
        const auto view = adopt(block.lockPlane(plane));
        auto sample = view && view->data ? factory_.createSample(view->size, 0, MemorySlot::Buffers, true) : nullptr;
        if (!sample)
            return nullptr;
        MediaBufferLock target(*sample);
        // The length is set before copying, since it is what later tells the combiner how many
        // bytes the buffer holds.
        if (!target.setLength(view->size))
            return nullptr;
        std::copy_n(view->data, view->size, target.bytes().data());
        return sample;
    }

    AudioDecoderState& state_;
    MediaFoundationSampleFactory factory_;
};

/// An owned block over a combined sample.
IBufferImage* makeBlock(ComPtr<IMFSample> sample)
{
    // The duration is used as a count of frames, set by the combiner, and not as Media
    // Foundation's usual time in units of 100 ns.
    LONGLONG frames = 0;
    sample->GetSampleDuration(&frames);
    return createMediaFoundationSampleImage(std::move(sample), frames).take();
}

/// Gathers the buffers of the hand-off in one sample, whose duration is a count of frames.
class AudioBlockCombiner final : public ComponentObject<IAudioBlockOutput> {
public:
    explicit AudioBlockCombiner(AudioDecoderState& state) : state_(state) {}

    // Stopping combines once more, so that samples left in the hand-off by a flush of the earlier
    // stages also reach the output as one.
    bool stop() override { return start(); }

    bool start() override
    {
        // The exchange empties the hand-off before combining, so afterwards it holds either the
        // combined sample alone or nothing. An empty hand-off still yields a sample, with no
        // buffers and a duration of 0.
        ComPtr<IMFSample> combined = combine(std::exchange(state_.handOff, {}));
        if (combined)
            state_.handOff.push_back(std::move(combined));
        else
            state_.status = AudioDecoderStatus::Failed;
        // False after a failed combine, when the status has been set to Failed as well.
        return !state_.handOff.empty();
    }

    /// The newest sample of the hand-off, for a chain that ends here.
    IBufferImage* nextBlock(AudioDecoderStatus* status) override
    {
        *status = AudioDecoderStatus::NoBlock;
        if (!isAttached() || state_.handOff.empty())
            return nullptr;
        *status = AudioDecoderStatus::Ok;
        ComPtr<IMFSample> sample = std::move(state_.handOff.back());
        state_.handOff.pop_back();
        return makeBlock(std::move(sample));
    }

private:
    // Adds the buffers to a new sample without joining them into one block of memory. The first
    // failure gives up the whole result, so no partial sample is passed on.
    ComPtr<IMFSample> combine(const std::vector<ComPtr<IMFSample>>& samples) const
    {
        ComPtr<IMFSample> combined;
        if (FAILED(MFCreateSample(combined.put())))
            return nullptr;
        LONGLONG frames = 0;
        for (const ComPtr<IMFSample>& sample : samples) {
            ComPtr<IMFMediaBuffer> buffer;
            DWORD length = 0;
            // A buffer too short for a single frame fails the whole combination. Otherwise its
            // length must be known before the count below, and the contiguous form makes each
            // source sample count as one buffer.
            if (FAILED(sample->ConvertToContiguousBuffer(buffer.put())) || FAILED(buffer->GetCurrentLength(&length)) ||
                length < state_.settings.frameSize() || FAILED(combined->AddBuffer(buffer.get())))
                return nullptr;
            // With 4 bytes a frame, two buffers of 4096 bytes give 1024 + 1024 = 2048 frames.
            // Bytes beyond the last whole frame stay in the buffer but are not counted.
            frames += static_cast<LONGLONG>(length / state_.settings.frameSize());
        }
        return SUCCEEDED(combined->SetSampleDuration(frames)) ? combined : nullptr;
    }

    AudioDecoderState& state_;
};

/// Keeps the newest combined blocks until they are fetched.
class AudioBlockOutputComponent final : public ComponentObject<IAudioBlockOutput> {
public:
    explicit AudioBlockOutputComponent(AudioDecoderState& state) : state_(state) {}

    bool start() override
    {
        // Taking the list out of the shared state keeps a later start from queueing the same
        // samples twice.
        for (ComPtr<IMFSample>& sample : std::exchange(state_.handOff, {})) {
            // At the limit of 10 the oldest block is lost to make room, so a caller that puts
            // blocks without fetching them loses the earliest audio and not the latest.
            if (queue_.size() == kQueueLimit)
                queue_.pop_front();
            queue_.push_back(std::move(sample));
        }
        return true;
    }

    IBufferImage* nextBlock(AudioDecoderStatus* status) override
    {
        // The earlier stages are stopped first, so that what they still hold lands in the
        // hand-off; `start` then moves it into the queue before the queue is examined. A fetch can
        // therefore return a block that no put has delivered yet.
        if (stopPrevious())
            start();
        *status = queue_.empty() ? AudioDecoderStatus::NoBlock : AudioDecoderStatus::Ok;
        if (queue_.empty())
            return nullptr;
        // Blocks leave in the order they came, unlike in the combiner, which hands out the back of
        // its list.
        ComPtr<IMFSample> sample = std::move(queue_.front());
        queue_.pop_front();
        return makeBlock(std::move(sample));
    }

private:
    static constexpr size_t kQueueLimit = 10;

    AudioDecoderState& state_;
    std::deque<ComPtr<IMFSample>> queue_;
};

// Owns the shared state and the chain, and gives callers the two ends of that chain.
class MediaFoundationAudioDecoder final : public Implements<IAudioDecoder> {
public:
    explicit MediaFoundationAudioDecoder(AudioDecoderSettings settings) : state_{std::move(settings)} {}

    bool initialize()
    {
        // The media info is written first, and the chain is not built without it. The components
        // are listed in the order in which data passes through them.
        mediaInfo_ = writeAudioDecoderInfo(state_.settings);
        return mediaInfo_ &&
               chain_.addComponents(
                   {ComponentDescriptor::source(makeObject<AudioBlockInputComponent>(state_), kBlockInput),
                    ComponentDescriptor::stage(AudioTransformComponent::open(state_), kTransform),
                    ComponentDescriptor::stage(makeObject<AudioBlockCombiner>(state_), kCombiner),
                    ComponentDescriptor::sink(makeObject<AudioBlockOutputComponent>(state_), kBlockOutput)});
    }

    IMediaAttributes* getMediaInfo() override { return retained(mediaInfo_); }

    AudioDecoderStatus control(AudioDecoderControl code) override
    {
        // The test relies on EndOfStream being the highest valid code; a code added after it would
        // be refused here.
        if (code > AudioDecoderControl::EndOfStream)
            return AudioDecoderStatus::UnknownControl;
        // What the components make of the code is not reported: every known code returns Ok.
        chain_.controlComponents(code);
        return AudioDecoderStatus::Ok;
    }

    IAudioBlockInput* getBlockInput() override
    {
        // `take` gives up the smart pointer's hold, so the reference passes to the caller, as it
        // does for the output below.
        return query<IAudioBlockInput>(chain_.findComponent(kBlockInput)).take();
    }

    IAudioBlockOutput* getBlockOutput() override
    {
        return query<IAudioBlockOutput>(chain_.findComponent(kBlockOutput)).take();
    }

private:
    // The components keep references to this state. It is declared before the chain so that it is
    // destroyed after it.
    AudioDecoderState state_;
    IPtr<IMediaAttributes> mediaInfo_;
    ComponentChain chain_;
};

} // namespace

IPtr<IAudioDecoder> createMediaFoundationAudioDecoder(AttributeSetRef input, AttributeSetRef output)
{
    // Settings that cannot be read end the attempt before any component is made.
    auto settings = readAudioDecoderSettings(input, output);
    if (!settings)
        return nullptr;
    const auto decoder = makeObject<MediaFoundationAudioDecoder>(std::move(*settings));
    // If initialisation fails, the half-built decoder is released on return and the caller gets
    // null.
    return decoder->initialize() ? decoder : nullptr;
}

} // namespace Tollerwyn::Video
