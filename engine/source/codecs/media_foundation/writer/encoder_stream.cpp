/*
 * Runs a video encoder on a thread of its own and hands its samples to one consumer through a
 * bounded queue. The first `nextSample` starts the thread, which then answers the encoder's
 * messages: a request for input renders a frame and feeds it, an announced output is fetched and
 * queued. When the input ends, the encoder is drained, and the loop runs on until the drain is
 * complete. A closed and empty queue tells the consumer that nothing more will come.
 */
#include "engine/source/codecs/media_foundation/writer/encoder_stream.h"

#include "core/source/common/color_matrix.h"
#include "sample/source/video/texture_sample.h"

namespace Tollerwyn::Video {

using namespace Base::Thread;
using Platform::ComPtr;

namespace {

/// Requests for output that may come to nothing before the encoder counts as broken.
constexpr int kMostFailuresInARow = 16;

} // namespace

MediaFoundationEncoderStream::MediaFoundationEncoderStream(std::unique_ptr<EncoderTransform> encoder,
                                                           const WriterVideoStreamInfo& info, IWriterVideoInput& input)
    : encoder_(std::move(encoder)), info_(info), input_(input)
{
    inputSamples_.addFramePool();
}

MediaFoundationEncoderStream::~MediaFoundationEncoderStream()
{
    // The flag comes first: closing the queue releases a thread that waits in `push`, and that
    // thread must then find the loop's condition false.
    stopping_ = true;
    queue_.close();
    if (thread_)
        thread_->join();
}

ComPtr<IMFSample> MediaFoundationEncoderStream::nextSample()
{
    if (!thread_) {
        thread_ = ThreadFactory::createThread("MF Encoder", [this] { encode(); });
        if (!thread_)
            return nullptr;
        thread_->setPriority(PriorityLevel::Normal);
        thread_->start();
    }
    return queue_.pop();
}

void MediaFoundationEncoderStream::encode()
{
    // `complete_` is set before the queue closes, because the consumer may ask for it as soon as
    // `pop` answers null.
    complete_ = guardedAndLogged(failures_, "the rest of the video", false, [this] { return encoderMessageLoop(); });
    queue_.close();
    encoder_->send(MFT_MESSAGE_NOTIFY_END_STREAMING);
}

bool MediaFoundationEncoderStream::encoderMessageLoop()
{
    if (!encoder_->send(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING) || !encoder_->send(MFT_MESSAGE_NOTIFY_START_OF_STREAM))
        return false;
    Step step = Step::GoOn;
    while (step == Step::GoOn && !stopping_)
        step = handle(encoder_->events().nextMessage());
    return step == Step::Drained;
}

auto MediaFoundationEncoderStream::handle(TransformMessage message) -> Step
{
    switch (message) {
    case TransformMessage::NeedInput:
        // Requests that arrive after the input's end go unanswered, or the input would be read
        // again.
        return draining_ ? Step::GoOn : processEncoderInput();
    case TransformMessage::HaveOutput:
        return processEncoderOutput();
    case TransformMessage::DrainComplete:
        return draining_ ? Step::Drained : Step::GoOn;
    case TransformMessage::Unknown:
    case TransformMessage::TimedOut:
        return Step::Failed;
    }
    return Step::GoOn;
}

auto MediaFoundationEncoderStream::processEncoderInput() -> Step
{
    const uint64_t pixels = static_cast<uint64_t>(info_.size.width) * static_cast<uint64_t>(info_.size.height);
    // NV12 takes 12 bits a pixel: 1920 x 1080 pixels need 3110400 bytes.
    const ComPtr<IMFSample> sample = inputSamples_.createSample(pixels * 3 / 2, 0, MemorySlot::Frames, true);
    const int64_t duration = nextFrameDuration();
    if (!sample || FAILED(sample->SetSampleTime(nextInputTime_)) || FAILED(sample->SetSampleDuration(duration)))
        return Step::Failed;
    const IPtr<ITextureSample> target = asRenderTarget(sample);
    if (!target)
        return Step::Failed;

    // The input gets the time as an exact fraction: at 30000/1001, frame 3 is at 3003/30000 s. The
    // encoder gets whole units, summed up in `nextInputTime_`.
    const MediaTime time{framesFed_ * info_.frameRate.denominator, static_cast<int32_t>(info_.frameRate.numerator)};
    if (!input_.read(&time, target.get()))
        return beginDrain();
    ++framesFed_;
    nextInputTime_ += duration;
    return encoder_->processInput(*sample) ? Step::GoOn : Step::Failed;
}

auto MediaFoundationEncoderStream::processEncoderOutput() -> Step
{
    auto [result, sample] = encoder_->processOutput();
    if (sample) {
        failuresInARow_ = 0;
        queue_.push(std::move(sample));
        return Step::GoOn;
    }
    // A result without a sample may be the normal end of a drain, so this is asked before the
    // result is judged as an error.
    if (encoder_->events().endsDrain(result))
        return Step::Drained;
    if (result == E_UNEXPECTED || result == E_INVALIDARG || result == E_OUTOFMEMORY ||
        (result == MF_E_TRANSFORM_STREAM_CHANGE && !encoder_->renegotiateOutput()))
        return Step::Failed;
    // Other results are tolerated 16 times running and the 17th fails; a delivered sample resets
    // the count. A successful renegotiation counts too.
    return ++failuresInARow_ <= kMostFailuresInARow ? Step::GoOn : Step::Failed;
}

auto MediaFoundationEncoderStream::beginDrain() -> Step
{
    // The flag and the event source are set before the command goes out, so that the answer to it
    // is taken as the end of the drain.
    draining_ = true;
    encoder_->events().drainRequested();
    const bool begun = encoder_->send(MFT_MESSAGE_NOTIFY_END_OF_STREAM) && encoder_->send(MFT_MESSAGE_COMMAND_DRAIN);
    return begun ? Step::GoOn : Step::Failed;
}

/// What the division leaves over is carried to the next frame, so the durations add up to the exact time.
int64_t MediaFoundationEncoderStream::nextFrameDuration()
{
    // At 30000/1001 and 10,000,000 units a second, three frames last 333666, 333667 and 333667
    // units, with remainders 20000, 10000 and 0: together exactly 1001000.
    const int64_t units = info_.frameRate.denominator * kWriterUnitsPerSecond + durationRemainder_;
    durationRemainder_ = units % info_.frameRate.numerator;
    return units / info_.frameRate.numerator;
}

/// The sample gets its length when the source unlocks the target's planes.
IPtr<ITextureSample> MediaFoundationEncoderStream::asRenderTarget(const ComPtr<IMFSample>& sample) const
{
    const Size size = info_.size;
    // The colours must match those that the media types state; both come from `defaultColorCodes`.
    const FrameDescription description{size, size, Rect::of(size), defaultColorCodes(size), MFVideoFormat_NV12};
    const auto frame = MediaFoundationSampleFactory::wrapSample(sample, description, FrameLockMode::Write);
    return wrapFrameAsTextureSample(frame.get());
}

} // namespace Tollerwyn::Video
