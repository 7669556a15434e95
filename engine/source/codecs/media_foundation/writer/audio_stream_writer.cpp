/*
 * Pulls PCM from an input in blocks of at most 1024 frames, stamps each block with a time and a
 * duration, and passes it to the sink stream. The input writes through `segments_` into `buffer_`,
 * from which the bytes are copied into a sample for the sink. `framesWritten_` is the only clock,
 * and it moves on only once a sample has been made.
 */
#include "engine/source/codecs/media_foundation/writer/audio_stream_writer.h"

#include "core/source/common/value_objects.h"
#include "engine/source/codecs/media_foundation/sample_factory.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

constexpr int32_t kFramesPerSample = 1024;
constexpr uint32_t kSampleAlignment = 8;

class AudioStreamWriter final : public IStreamWriter {
public:
    AudioStreamWriter(SinkStream sink, const WriterAudioStreamInfo& info, IWriterAudioInput& input)
        : sink_(std::move(sink)), info_(info), input_(input), buffer_(size_t{kFramesPerSample} * info.bytesPerFrame())
    {
        // `segments_` points into `buffer_`, which therefore must not be resized after this.
        segments_->setSegment(buffer_.data(), buffer_.size());
        samples_.addBufferPool();
    }

    /// From the total, so that rounding does not add up.
    int64_t currentTime() const override { return durationOf(framesWritten_); }

    WriteResult writeNext() override
    {
        // A block that the input fills only in part must not repeat sound from the call before.
        std::ranges::fill(buffer_, 0);
        // The cap keeps a larger count from reaching past the end of `buffer_`.
        const int32_t frames = std::min(input_.read(kFramesPerSample, segments_.get()), kFramesPerSample);
        if (frames <= 0) {
            sink_.end();
            return WriteResult::Finished;
        }
        const ComPtr<IMFSample> sample = sampleOf(std::span(buffer_).first(size_t{info_.bytesPerFrame()} * frames));
        if (!sample)
            return WriteResult::Failed;
        // The time is the block's start, so it is taken before `framesWritten_` grows.
        sample->SetSampleTime(currentTime());
        sample->SetSampleDuration(durationOf(frames));
        framesWritten_ += frames;
        return hresultToResult(sink_.write(*sample));
    }

private:
    // At 10,000,000 units a second and 48000 Hz, 1024 frames last 213333 units. Three such
    // durations add up to 639999, while 3072 frames counted from the start give the exact 640000.
    int64_t durationOf(int64_t frames) const { return frames * kWriterUnitsPerSecond / info_.sampleRate; }

    ComPtr<IMFSample> sampleOf(std::span<const uint8_t> bytes)
    {
        auto sample = samples_.createSample(bytes.size(), kSampleAlignment, MemorySlot::Buffers, true);
        if (!sample)
            return nullptr;
        Platform::MediaBufferLock target(*sample);
        if (!target.setLength(bytes.size()))
            return nullptr;
        std::ranges::fill(target.capacity(), 0);
        std::ranges::copy(bytes, target.bytes().begin());
        return sample;
    }

    const SinkStream sink_;
    const WriterAudioStreamInfo info_;
    IWriterAudioInput& input_;
    std::vector<uint8_t> buffer_;
    const IPtr<SegmentBuffer> segments_ = makeObject<SegmentBuffer>();
    MediaFoundationSampleFactory samples_;
    int64_t framesWritten_ = 0;
};

} // namespace

std::unique_ptr<IStreamWriter> createAudioStreamWriter(SinkStream sink, const WriterAudioStreamInfo& info,
                                                       IWriterAudioInput& input)
{
    return std::make_unique<AudioStreamWriter>(std::move(sink), info, input);
}

} // namespace Tollerwyn::Video
