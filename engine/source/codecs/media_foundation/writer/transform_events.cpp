/*
 * Answers what a transform wants next, from its event queue if it is asynchronous or from its
 * status flags if it is synchronous, in one vocabulary of messages. The caller asks with
 * nextMessage, announces a drain with drainRequested, and passes failures of ProcessOutput to
 * endsDrain. Only the synchronous kind keeps state for this: its drain flag, once set, is never
 * cleared, so an object serves a single drain.
 */
#include "engine/source/codecs/media_foundation/writer/transform_events.h"

#include "base/thread_factory.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

class AsyncTransformEvents final : public ITransformEvents {
public:
    explicit AsyncTransformEvents(ComPtr<IMFMediaEventGenerator> events) : events_(std::move(events)) {}

    TransformMessage nextMessage() override
    {
        constexpr int kMostSleeps = 50;
        constexpr uint64_t kSleepMs = 10;
        // Asks 51 times with 50 sleeps of 10 ms between, so TimedOut comes after about 500 ms
        // without an event. Any answer but an empty queue, a failure included, is returned at
        // once.
        for (int sleeps = 0;; ++sleeps) {
            ComPtr<IMFMediaEvent> event;
            const HRESULT result = events_->GetEvent(MF_EVENT_FLAG_NO_WAIT, event.put());
            if (result != MF_E_NO_EVENTS_AVAILABLE) {
                MediaEventType type = METransformUnknown;
                const bool isKnown = SUCCEEDED(result) && event && SUCCEEDED(event->GetType(&type));
                return isKnown ? static_cast<TransformMessage>(type) : TransformMessage::Unknown;
            }
            if (sleeps == kMostSleeps)
                return TransformMessage::TimedOut;
            Base::Thread::ThreadFactory::sleep(kSleepMs);
        }
    }

    // The transform reports the end itself, with METransformDrainComplete, so there is nothing to
    // remember.
    void drainRequested() override {}
    /// Only its event does: it also refuses whenever it has not yet signalled the output that it still holds.
    bool endsDrain(HRESULT) const override { return false; }

private:
    const ComPtr<IMFMediaEventGenerator> events_;
};

class SyncTransformEvents final : public ITransformEvents {
public:
    SyncTransformEvents(ComPtr<IMFTransform> transform, DWORD inputId)
        : transform_(std::move(transform)), inputId_(inputId)
    {}

    TransformMessage nextMessage() override
    {
        DWORD outputStatus = 0;
        // While draining, the status is not asked: HaveOutput is repeated, so that the caller goes
        // on to ProcessOutput until it fails in a way that endsDrain recognises.
        const HRESULT output = draining_ ? S_OK : transform_->GetOutputStatus(&outputStatus);
        if (draining_ || (SUCCEEDED(output) && (outputStatus & MFT_OUTPUT_STATUS_SAMPLE_READY)))
            return TransformMessage::HaveOutput;
        DWORD inputStatus = 0;
        if (FAILED(transform_->GetInputStatus(inputId_, &inputStatus)))
            return TransformMessage::Unknown;
        if (inputStatus & MFT_INPUT_STATUS_ACCEPT_DATA)
            return TransformMessage::NeedInput;
        // The output status is optional. A transform without it that takes no input has output for us.
        return output == E_NOTIMPL ? TransformMessage::HaveOutput : TransformMessage::Unknown;
    }

    void drainRequested() override { draining_ = true; }

    bool endsDrain(HRESULT failure) const override
    {
        // Outside a drain, even MF_E_TRANSFORM_NEED_MORE_INPUT ends nothing, as more input may
        // still come.
        return draining_ &&
               (failure == MF_E_TRANSFORM_NEED_MORE_INPUT || failure == E_UNEXPECTED || failure == E_INVALIDARG);
    }

private:
    const ComPtr<IMFTransform> transform_;
    const DWORD inputId_;
    bool draining_ = false;
};

} // namespace

std::unique_ptr<ITransformEvents> createAsyncTransformEvents(const ComPtr<IMFTransform>& transform)
{
    auto events = transform.as<IMFMediaEventGenerator>();
    return events ? std::make_unique<AsyncTransformEvents>(std::move(events)) : nullptr;
}

std::unique_ptr<ITransformEvents> createSyncTransformEvents(ComPtr<IMFTransform> transform, DWORD inputId)
{
    return std::make_unique<SyncTransformEvents>(std::move(transform), inputId);
}

} // namespace Tollerwyn::Video
