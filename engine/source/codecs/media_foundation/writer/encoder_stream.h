#pragma once

#include "base/failure_log.h"
#include "base/thread_factory.h"
#include "engine/source/codecs/media_foundation/writer/encoder_output_queue.h"
#include "engine/source/codecs/media_foundation/writer/encoder_transform.h"
#include "engine/source/frameworks/media_writer.h"

namespace Tollerwyn::Video {

/// Has the input render each frame straight into an encoder's sample, and encodes it, on a thread of its own. One other
/// thread takes the results. The input must outlive it.
class MediaFoundationEncoderStream {
public:
    MediaFoundationEncoderStream(std::unique_ptr<EncoderTransform> encoder, const WriterVideoStreamInfo& info,
                                 IWriterVideoInput& input);
    /// Stops the thread and waits for it.
    ~MediaFoundationEncoderStream();

    /// Waits for the next encoded sample; the first call starts the thread. Null at the end, and after a failure.
    Platform::ComPtr<IMFSample> nextSample();
    /// Once `nextSample` has answered null: whether the input ended and the encoder gave up all that it held.
    bool isComplete() const { return complete_; }
    int64_t nextInputTime() const { return nextInputTime_; }

private:
    enum class Step { GoOn, Drained, Failed };

    void encode();
    bool encoderMessageLoop();
    Step handle(TransformMessage message);
    Step processEncoderInput();
    Step processEncoderOutput();
    Step beginDrain();
    int64_t nextFrameDuration();
    IPtr<ITextureSample> asRenderTarget(const Platform::ComPtr<IMFSample>& sample) const;

    const std::unique_ptr<EncoderTransform> encoder_;
    const WriterVideoStreamInfo info_;
    IWriterVideoInput& input_;
    EncoderOutputQueue queue_;
    std::unique_ptr<Base::Thread::WorkerThread> thread_;
    std::atomic<int64_t> nextInputTime_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> complete_{false};
    FailureLog failures_{"The video encoder"};

    // The encoder thread's own.
    MediaFoundationSampleFactory inputSamples_;
    int64_t framesFed_ = 0;
    int64_t durationRemainder_ = 0;
    int failuresInARow_ = 0;
    bool draining_ = false;
};

} // namespace Tollerwyn::Video
