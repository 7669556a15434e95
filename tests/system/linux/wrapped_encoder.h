/*
 * Puts a front before the system's synchronous H.264 encoder, which still does the encoding, so
 * that a test can make chosen calls fail or have the encoder act like asynchronous hardware. As
 * software, most calls go straight through to the wrapped encoder. As hardware, the caller must
 * unlock the transform first and then follow GetEvent: an empty event queue makes it pull finished
 * pictures out of the encoder into a store, and it answers with a request for input, an output or
 * the end of the drain. ProcessOutput then hands over one stored picture for each output
 * announced.
 */
#pragma once

#include "platform/media_foundation_writer.h"
#include "tests/support/linux/scripted_transform.h"

#include <deque>

namespace Tollerwyn::Test {

/// The system's H.264 encoder behind a front that a test can make fail, or make behave like a hardware encoder.
class WrappedEncoder final : public Platform::StandIn::SimpleTransform<IMFMediaEventGenerator, IMFShutdown> {
public:
    // The same pair of types finds the encoder in the constructor and registers this front in
    // install(), so the front is offered for what the encoder behind it takes and gives.
    static constexpr MFT_REGISTER_TYPE_INFO kInput{MFMediaType_Video, MFVideoFormat_NV12};
    static constexpr MFT_REGISTER_TYPE_INFO kOutput{MFMediaType_Video, MFVideoFormat_H264};

    enum class Call {
        None,
        SetInputType,
        BeginStreaming,
        InputStatus,
        OutputStatus,
        Input,
        Output,
        Drain,
        DrainOutput,
        Event
    };

    /// After `after` good calls of that kind, the next `times` answer `result`.
    struct Fault {
        // None matches no call that is checked, so a default Fault lets everything through.
        Call call = Call::None;
        HRESULT result = E_FAIL;
        int after = 0;
        int times = INT32_MAX;
    };

    // Takes the last synchronous encoder listed for these types. The list must not be empty, since
    // back() is called on it unchecked.
    WrappedEncoder(bool isHardware, const Fault& fault) : isHardware_(isHardware), fault_(fault)
    {
        Platform::listTransforms(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_SYNCMFT, &kInput, &kOutput)
            .back()
            ->ActivateObject(IID_PPV_ARGS(inner_.put()));
        MFCreateAttributes(attributes.put(), 0);
        if (isHardware)
            attributes->SetUINT32(MF_TRANSFORM_ASYNC, TRUE);
    }

    // Only the flag tells a caller's search which kind this is; the encoder behind it is a
    // synchronous one in both cases.
    LocalTransform install()
    {
        return {Platform::ComPtr<IMFTransform>(this), MFT_CATEGORY_VIDEO_ENCODER,
                isHardware_ ? MFT_ENUM_FLAG_HARDWARE : MFT_ENUM_FLAG_SYNCMFT, kInput, kOutput};
    }

    Platform::ComPtr<IMFAttributes> attributes;
    // Holds the time of each sample passed to ProcessInput, also of one that was then refused.
    std::vector<LONGLONG> inputTimes;
    bool isShutDown = false;

    HRESULT GetAttributes(IMFAttributes** out) override { return attributes.copyTo(out); }
    HRESULT GetOutputStreamInfo(DWORD id, MFT_OUTPUT_STREAM_INFO* info) override
    {
        // The flags of the real encoder are replaced. As hardware the front brings its own samples
        // from its store, so the caller must not allocate any; as software the caller supplies
        // them.
        const HRESULT result = inner_->GetOutputStreamInfo(id, info);
        info->dwFlags = isHardware_ ? MFT_OUTPUT_STREAM_PROVIDES_SAMPLES : 0;
        return result;
    }

    HRESULT GetOutputAvailableType(DWORD id, DWORD index, IMFMediaType** type) override
    {
        return inner_->GetOutputAvailableType(id, index, type);
    }
    HRESULT GetOutputCurrentType(DWORD id, IMFMediaType** type) override
    {
        return inner_->GetOutputCurrentType(id, type);
    }
    HRESULT SetOutputType(DWORD id, IMFMediaType* type, DWORD) override { return inner_->SetOutputType(id, type, 0); }
    HRESULT GetOutputStatus(DWORD* flags) override
    {
        return fails(Call::OutputStatus) ? fault_.result : inner_->GetOutputStatus(flags);
    }

    HRESULT SetInputType(DWORD id, IMFMediaType* type, DWORD) override
    {
        // An asynchronous transform stays locked until its caller sets the unlock attribute, so a
        // caller that forgets this is refused here.
        if (isHardware_ && !MFGetAttributeUINT32(attributes.get(), MF_TRANSFORM_ASYNC_UNLOCK, FALSE))
            return E_ACCESSDENIED;
        return fails(Call::SetInputType) ? fault_.result : inner_->SetInputType(id, type, 0);
    }

    HRESULT GetInputStatus(DWORD id, DWORD* flags) override
    {
        return fails(Call::InputStatus) ? fault_.result : inner_->GetInputStatus(id, flags);
    }

    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) override
    {
        // Noted before the fault is looked at, and never taken back: even a drain that is made to
        // fail leaves the front draining, and DrainOutput faults count from here.
        draining_ = draining_ || message == MFT_MESSAGE_COMMAND_DRAIN;
        if ((message == MFT_MESSAGE_NOTIFY_BEGIN_STREAMING && fails(Call::BeginStreaming)) ||
            (message == MFT_MESSAGE_COMMAND_DRAIN && fails(Call::Drain)))
            return fault_.result;
        // Replaces whatever was queued, so the first event after a drain is one more request for
        // input, which the caller must cope with.
        if (message == MFT_MESSAGE_COMMAND_DRAIN)
            events_ = {METransformNeedInput}; // One that was already under way.
        return inner_->ProcessMessage(message, 0);
    }

    HRESULT ProcessInput(DWORD id, IMFSample* sample, DWORD) override
    {
        sample->GetSampleTime(&inputTimes.emplace_back());
        return fails(Call::Input) ? fault_.result : inner_->ProcessInput(id, sample, 0);
    }

    HRESULT ProcessOutput(DWORD, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) override
    {
        // An Output fault counts calls from the start, a DrainOutput fault only those after the
        // drain command.
        if (fails(Call::Output) || (draining_ && fails(Call::DrainOutput)))
            return fault_.result;
        if (!isHardware_)
            return inner_->ProcessOutput(0, count, outputs, status);
        // One announced output allows one call. A second call without a new event gets
        // E_UNEXPECTED, even if more pictures are in store.
        if (!std::exchange(outputSignalled_, false))
            return E_UNEXPECTED;
        outputs->pSample = held_.front().take();
        held_.pop_front();
        return S_OK;
    }

    /// As hardware, it keeps three encoded frames back until it is drained.
    HRESULT GetEvent(DWORD, IMFMediaEvent** event) override
    {
        if (fails(Call::Event))
            return fault_.result;
        if (events_.empty()) {
            collectOutput();
            // With three pictures held it asks for more input, and with four it announces one.
            // While it drains, a single one is enough, and none left ends the drain.
            outputSignalled_ = held_.size() > (draining_ ? 0 : 3);
            events_.push_back(outputSignalled_ ? METransformHaveOutput
                              : draining_      ? METransformDrainComplete
                                               : METransformNeedInput);
        }
        const auto next = Platform::makeComObject<Event>(events_.front());
        events_.pop_front();
        return next.copyTo(event);
    }

    HRESULT Shutdown() override
    {
        isShutDown = true;
        return S_OK;
    }

private:
    struct Event final : Platform::ComObject<IMFMediaEvent> {
        explicit Event(MediaEventType eventType) : type(eventType) {}
        HRESULT GetType(MediaEventType* out) override
        {
            *out = type;
            return S_OK;
        }
        MediaEventType type;
    };

    void* findInterface(REFIID id) override
    {
        // Codec settings are made on the wrapped encoder itself, so they shape the real stream.
        return id == Platform::iidOf<ICodecAPI>() ? inner_.as<ICodecAPI>().get() : SimpleTransform::findInterface(id);
    }

    // The order of the tests matters, as each count goes down only if the test before it held.
    // With after = 2 and times = 1, calls one and two of the kind pass, the third fails, and the
    // fourth passes again because times has reached 0.
    bool fails(Call call) { return call == fault_.call && fault_.after-- <= 0 && fault_.times-- > 0; }

    // Empties the encoder until it answers with a failure, normally its request for more input.
    // Each picture gets a new buffer of 65,536 bytes and must fit in it.
    void collectOutput()
    {
        for (;;) {
            Platform::ComPtr<IMFSample> sample;
            Platform::ComPtr<IMFMediaBuffer> buffer;
            MFCreateSample(sample.put());
            MFCreateMemoryBuffer(1 << 16, buffer.put());
            sample->AddBuffer(buffer.get());
            MFT_OUTPUT_DATA_BUFFER output{.pSample = sample.get()};
            if (DWORD status = 0; FAILED(inner_->ProcessOutput(0, 1, &output, &status)))
                return;
            held_.push_back(sample);
        }
    }

    const bool isHardware_;
    Fault fault_;
    Platform::ComPtr<IMFTransform> inner_;
    std::deque<MediaEventType> events_;
    std::deque<Platform::ComPtr<IMFSample>> held_;
    // Set by GetEvent when it announces an output and cleared by the ProcessOutput that follows.
    bool outputSignalled_ = false;
    bool draining_ = false;
};

} // namespace Tollerwyn::Test
