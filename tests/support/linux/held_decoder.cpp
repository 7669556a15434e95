/*
 * Puts a gate in front of the system's H.264 decoder, so that a test can stop decoding at a chosen
 * input. While a HeldH264Decoders lives, its factory is registered, and the decoders it makes
 * forward their calls to a system decoder, reporting input and output times to one shared
 * DecoderHold. An input that meets an armed hold blocks the thread that delivers it until another
 * thread lets it go. The hold's state is guarded by its mutex.
 */
#include "tests/support/linux/held_decoder.h"

#include "platform/linux/standins/media_foundation/simple_transform.h"
#include "platform/media_foundation_writer.h"

#include <algorithm>

namespace Tollerwyn::Test {

using namespace Platform;

namespace {

constexpr MFT_REGISTER_TYPE_INFO kCoded{MFMediaType_Video, MFVideoFormat_H264};
constexpr MFT_REGISTER_TYPE_INFO kDecoded{MFMediaType_Video, MFVideoFormat_NV12};

/// The system's H.264 decoder, behind a front that can hold an input.
class HeldDecoder final : public StandIn::SimpleTransform<> {
public:
    explicit HeldDecoder(std::shared_ptr<DecoderHold> hold, ComPtr<IMFTransform> inner)
        : hold_(std::move(hold)), inner_(std::move(inner))
    {}

    HRESULT GetOutputStreamInfo(DWORD id, MFT_OUTPUT_STREAM_INFO* info) override
    {
        return inner_->GetOutputStreamInfo(id, info);
    }
    HRESULT GetAttributes(IMFAttributes** out) override { return inner_->GetAttributes(out); }
    HRESULT GetInputAvailableType(DWORD id, DWORD index, IMFMediaType** type) override
    {
        return inner_->GetInputAvailableType(id, index, type);
    }
    HRESULT GetOutputAvailableType(DWORD id, DWORD index, IMFMediaType** type) override
    {
        return inner_->GetOutputAvailableType(id, index, type);
    }
    HRESULT SetInputType(DWORD id, IMFMediaType* type, DWORD flags) override
    {
        return inner_->SetInputType(id, type, flags);
    }
    HRESULT SetOutputType(DWORD id, IMFMediaType* type, DWORD flags) override
    {
        return inner_->SetOutputType(id, type, flags);
    }
    HRESULT GetOutputCurrentType(DWORD id, IMFMediaType** type) override
    {
        return inner_->GetOutputCurrentType(id, type);
    }
    HRESULT GetInputStatus(DWORD id, DWORD* flags) override { return inner_->GetInputStatus(id, flags); }
    HRESULT GetOutputStatus(DWORD* flags) override { return inner_->GetOutputStatus(flags); }
    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override
    {
        return inner_->ProcessMessage(message, parameter);
    }
    HRESULT ProcessInput(DWORD id, IMFSample* sample, DWORD flags) override
    {
        LONGLONG time = 0;
        sample->GetSampleTime(&time);
        // This may block, and it comes before the forwarding, so the inner decoder has not seen a
        // held input. A sample without a time counts as time 0.
        hold_->pass(time);
        return inner_->ProcessInput(id, sample, flags);
    }
    HRESULT ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) override
    {
        const HRESULT result = inner_->ProcessOutput(flags, count, outputs, status);
        LONGLONG time = 0;
        // A call that fails, as when the decoder needs more input, produces nothing to record.
        if (SUCCEEDED(result) && outputs->pSample && SUCCEEDED(outputs->pSample->GetSampleTime(&time)))
            hold_->produced(time);
        return result;
    }

private:
    void* findInterface(REFIID id) override
    {
        // Codec settings go straight to the inner decoder, which is the one that must obey them.
        return id == iidOf<ICodecAPI>() ? inner_.as<ICodecAPI>().get() : SimpleTransform::findInterface(id);
    }

    const std::shared_ptr<DecoderHold> hold_;
    const ComPtr<IMFTransform> inner_;
};

/// Makes a decoder of its own for each stream, as the system does.
class HeldDecoderFactory final : public ComObject<IClassFactory> {
public:
    // The system's decoder is looked up here, before this factory is registered, so it cannot find
    // itself. back() needs at least one match.
    explicit HeldDecoderFactory(std::shared_ptr<DecoderHold> hold)
        : hold_(std::move(hold)),
          system_(listTransforms(MFT_CATEGORY_VIDEO_DECODER, MFT_ENUM_FLAG_SYNCMFT, &kCoded, &kDecoded).back())
    {}

    HRESULT CreateInstance(::IUnknown*, REFIID id, void** object) override
    {
        ComPtr<IMFTransform> inner;
        if (const HRESULT result = system_->ActivateObject(IID_PPV_ARGS(inner.put())); FAILED(result))
            return result;
        return makeComObject<HeldDecoder>(hold_, std::move(inner))->QueryInterface(id, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    const std::shared_ptr<DecoderHold> hold_;
    const ComPtr<IMFActivate> system_;
};

} // namespace

// Inputs earlier than `from` pass uncounted. After arm(2, 1000), inputs at 500, 1000 and 1100 go
// through and one at 1200 is held. An input already held stays held.
void DecoderHold::arm(int passing, LONGLONG from)
{
    const std::lock_guard lock(mutex_);
    armed_ = true;
    passing_ = passing;
    from_ = from;
}

// The held input goes on without being counted, then `passing` more, and the next is held whatever
// its time. letThrough(0) thus advances by a single input.
void DecoderHold::letThrough(int passing)
{
    const std::lock_guard lock(mutex_);
    armed_ = true;
    passing_ = passing;
    from_ = INT64_MIN;
    holding_ = false;
    changed_.notify_all();
}

// The hold is disarmed, so inputs flow freely until produced() sees this time and arms it again.
// An output recorded before this call does not count.
void DecoderHold::letThroughUntilOutput(LONGLONG time)
{
    const std::lock_guard lock(mutex_);
    armed_ = false;
    awaitedOutput_ = time;
    holding_ = false;
    changed_.notify_all();
}

void DecoderHold::produced(LONGLONG time)
{
    const std::lock_guard lock(mutex_);
    outputTimes_.push_back(time);
    // An empty optional differs from any time, so without an awaited output this only records.
    if (awaitedOutput_ != time)
        return;
    awaitedOutput_.reset();
    armed_ = true;
    // With none left to pass and no lower limit, the very next input is held.
    passing_ = 0;
    from_ = INT64_MIN;
}

void DecoderHold::release()
{
    const std::lock_guard lock(mutex_);
    armed_ = holding_ = false;
    // Otherwise a later output with the awaited time would arm the hold again.
    awaitedOutput_.reset();
    changed_.notify_all();
}

bool DecoderHold::isHolding()
{
    const std::lock_guard lock(mutex_);
    return holding_;
}

// Each call returns the times since the one before and empties the list, whereas output times are
// kept.
std::vector<LONGLONG> DecoderHold::takeInputTimes()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(inputTimes_, {});
}

bool DecoderHold::hasProduced(LONGLONG time)
{
    const std::lock_guard lock(mutex_);
    return std::ranges::find(outputTimes_, time) != outputTimes_.end();
}

void DecoderHold::pass(LONGLONG time)
{
    std::unique_lock lock(mutex_);
    // The time is recorded before any wait, so a held input is already in the list.
    inputTimes_.push_back(time);
    if (!armed_ || time < from_)
        return;
    if (passing_ > 0) {
        --passing_;
        return;
    }
    // Disarming makes each arming hold one input; later ones pass unless letThrough or an awaited
    // output arms it anew.
    armed_ = false;
    holding_ = true;
    changed_.notify_all();
    // Waiting gives up the mutex, so that other threads can query the hold and release it. The
    // condition guards against spurious wake-ups.
    changed_.wait(lock, [&] { return !holding_; });
}

HeldH264Decoders::HeldH264Decoders() : factory_(makeComObject<HeldDecoderFactory>(hold_))
{
    MFTRegisterLocal(factory_.get(), MFT_CATEGORY_VIDEO_DECODER, L"Held", 0, 1, &kCoded, 1, &kDecoded);
}

HeldH264Decoders::~HeldH264Decoders()
{
    // This only ends the making of new decoders through the registration. Existing ones share
    // ownership of the hold, so it outlives this object if they do.
    MFTUnregisterLocal(factory_.get());
}

} // namespace Tollerwyn::Test
