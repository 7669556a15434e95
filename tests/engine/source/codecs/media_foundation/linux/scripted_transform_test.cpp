/*
 * Tests the decoder against a scripted transform whose answers each test decides. The fixture's
 * onInput queues the time of a sample that is fed; onOutput first returns the results waiting in
 * interruptions, then one frame per queued time, and asks for input when both are empty. Both
 * queues belong to the fixture, so a test can refill or reorder them between calls. The flags in
 * script->outputInfo decide whether the caller or the transform supplies the output sample, and
 * Surface plays the transform's own memory, with rows longer than the picture.
 */
#include "core/source/common/value_objects.h"
#include "platform/direct3d.h"
#include "tests/engine/source/codecs/media_foundation/track_decoder.h"
#include "tests/support/linux/scripted_transform.h"

#include <gmock/gmock.h>

#include <deque>

namespace Tollerwyn::Video {
namespace {

using namespace Platform;

constexpr Size kSize{320, 180};

/// An NV12 picture as video memory gives it: with long rows, and only through a two-dimensional lock.
class Surface final : public ComObject<IMFMediaBuffer, IMF2DBuffer2> {
public:
    // Wider than the 320 bytes of a picture row, so each row ends in 192 bytes that must not reach
    // the frame.
    static constexpr LONG kPitch = 512;

    Surface(bool knowsItsLength, int rows) : knowsItsLength_(knowsItsLength), bytes_(size_t{kPitch} * rows)
    {
        // Each byte is its row plus its column, modulo 256, so a copy with the wrong pitch shows:
        // byte 512 starts row 1 and holds 1, while byte 320 holds 64.
        for (size_t i = 0; i < bytes_.size(); ++i)
            bytes_[i] = static_cast<uint8_t>(i / kPitch + i % kPitch);
    }

    HRESULT Lock2D(BYTE** firstRow, LONG* pitch) override
    {
        ++locks;
        *firstRow = bytes_.data();
        *pitch = kPitch;
        return S_OK;
    }

    HRESULT Lock2DSize(MF2DBuffer_LockFlags flags, BYTE** firstRow, LONG* pitch, BYTE** start, DWORD* length) override
    {
        EXPECT_EQ(flags, MF2DBuffer_LockFlags_Read);
        *start = bytes_.data();
        *length = static_cast<DWORD>(bytes_.size());
        return Lock2D(firstRow, pitch);
    }

    HRESULT Unlock2D() override { return --locks >= 0 ? S_OK : E_FAIL; }
    HRESULT Lock(BYTE**, DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Unlock() override { return E_NOTIMPL; }
    HRESULT GetCurrentLength(DWORD*) override { return E_NOTIMPL; }
    HRESULT SetCurrentLength(DWORD) override { return E_NOTIMPL; }
    HRESULT GetMaxLength(DWORD*) override { return E_NOTIMPL; }

    int locks = 0;

private:
    void* findInterface(REFIID id) override
    {
        // IMF2DBuffer is a base of IMF2DBuffer2 and is not among the interfaces named to
        // ComObject, so it is answered here.
        if (id == iidOf<IMF2DBuffer>())
            return static_cast<IMF2DBuffer*>(this);
        // Without a known length IMF2DBuffer2 is hidden, and the caller is left with Lock2D, which
        // tells no length.
        return id != iidOf<IMF2DBuffer2>() || knowsItsLength_ ? ComObject::findInterface(id) : nullptr;
    }

    bool knowsItsLength_;
    std::vector<uint8_t> bytes_;
};

/// An H.264 decoder that gives out the times it was fed, after the results in `interruptions`.
struct ScriptedVideoDecoder : testing::Test {
    ScriptedVideoDecoder()
    {
        script->onInput = [this](IMFSample& sample) { return sample.GetSampleTime(&times.emplace_back()); };
        script->onOutput = [this](IMFSample*& sample) {
            // An interruption is used up without touching the queued times, so the frame is still
            // there for the next fetch.
            if (!interruptions.empty())
                return takeFirst(interruptions);
            if (times.empty())
                return MF_E_TRANSFORM_NEED_MORE_INPUT;
            // No sample comes in when the transform is the one to provide it; otherwise the
            // caller's own sample is kept and just gets its times.
            if (!sample) {
                MFCreateSample(&sample);
                sample->AddBuffer(ownBuffer.get());
            }
            sample->SetSampleDuration(1);
            return sample->SetSampleTime(takeFirst(times));
        };
    }

    template <class T>
    static T takeFirst(std::deque<T>& queue)
    {
        const T first = queue.front();
        queue.pop_front();
        return first;
    }

    // Opens the decoder afresh and feeds without collecting, so the outputs wait in times. That
    // queue is not cleared here: a test that calls this again must have fetched the earlier frames
    // first.
    void startWith(int samples)
    {
        ASSERT_TRUE(rig.open());
        rig.startRun();
        for (int i = 0; i < samples; ++i)
            ASSERT_EQ(rig.send(i), DecoderStatus::Ok);
    }

    Tollerwyn::Test::ScriptedDecoder script{MFMediaType_Video, MFVideoFormat_H264, MFVideoFormat_NV12};
    TrackDecoder rig{Tollerwyn::Test::makeClip({.codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0"})};
    std::deque<LONGLONG> times;
    std::deque<HRESULT> interruptions;
    ComPtr<IMFMediaBuffer> ownBuffer;
};

TEST_F(ScriptedVideoDecoder, OnlyAnAwareTransformGetsADeviceAndOnlyIfHardwareIsAllowed)
{
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(script->deviceManager);
    EXPECT_EQ(MFGetAttributeUINT32(script->attributes.get(), CODECAPI_AVLowLatencyMode, 0), 1u);

    script->attributes->SetUINT32(MF_SA_D3D11_AWARE, TRUE);
    MediaAttr::setVideoInternalDisableHWAcceleration(rig.outputFormat, true);
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(script->deviceManager);

    MediaAttr::setVideoInternalDisableHWAcceleration(rig.outputFormat, false);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(script->deviceManager);
    HANDLE handle = nullptr;
    ComPtr<ID3D10Multithread> device;
    ASSERT_EQ(script->deviceManager->OpenDeviceHandle(&handle), S_OK);
    ASSERT_EQ(script->deviceManager->GetVideoService(handle, IID_PPV_ARGS(device.put())), S_OK);
    EXPECT_TRUE(device->GetMultithreadProtected());
    EXPECT_EQ(MFGetAttributeUINT32(script->attributes.get(), CODECAPI_AVDecVideoAcceleration_H264, 0), 1u);
}

TEST_F(ScriptedVideoDecoder, TheTransformsOwnSurfacesAreCopiedAndGivenBack)
{
    // NV12 has half as many chroma rows as luma rows: 180 * 3 / 2 = 270 rows, or 86400 bytes
    // without padding.
    constexpr int kRows = kSize.height * 3 / 2;
    std::vector<uint8_t> expected;
    for (int i = 0; i < kRows * kSize.width; ++i)
        expected.push_back(static_cast<uint8_t>(i / kSize.width + i % kSize.width));
    script->outputInfo.dwFlags = MFT_OUTPUT_STREAM_PROVIDES_SAMPLES;

    for (const bool knowsItsLength : {true, false}) {
        const auto surface = makeComObject<Surface>(knowsItsLength, kRows);
        ownBuffer = surface;
        startWith(1);
        EXPECT_EQ(rig.collect(), DecoderStatus::NeedsInput);
        ownBuffer.reset();
        EXPECT_EQ(surface->locks, 0);
        // Release returns the count that is left: 1 means that only the test's own pointer
        // remains, which is why ownBuffer had to be reset first.
        surface->AddRef();
        EXPECT_EQ(surface->Release(), 1u) << "the frame keeps the surface";
        ASSERT_EQ(rig.frames.size(), 1u);
        EXPECT_TRUE(pixelsOf(rig.frames[0].get()) == expected);
        EXPECT_EQ(timesOf(rig.frames[0].get()).presentationTime, rig.timesOfSample(0).presentationTime);
        rig.frames.clear();
    }

    // 269 rows of 512 bytes are 137728, more than the 86400 bytes of the picture itself, so only a
    // check that counts the pitch refuses it. The lock must be given back on this path too.
    const auto tooShort = makeComObject<Surface>(true, kRows - 1);
    ownBuffer = tooShort;
    startWith(1);
    EXPECT_EQ(rig.collect(), DecoderStatus::NotProduced);
    EXPECT_EQ(tooShort->locks, 0);
}

TEST_F(ScriptedVideoDecoder, EveryFetchWithoutAFrameSaysWhy)
{
    constexpr HRESULT kChange = MF_E_TRANSFORM_STREAM_CHANGE;
    // This one sample stays queued through all the failures below and comes out in the last fetch,
    // at the changed size.
    startWith(1);
    const auto fetchAfter = [&](std::deque<HRESULT> results) {
        interruptions = std::move(results);
        return rig.collect();
    };
    EXPECT_EQ(fetchAfter({E_FAIL}), DecoderStatus::Failed);
    EXPECT_EQ(fetchAfter({kChange}), DecoderStatus::Failed) << "the new type has no frame size";
    MFSetAttributeSize(script->outputType.get(), MF_MT_FRAME_SIZE, 640, 368);
    EXPECT_EQ(fetchAfter({kChange, kChange}), DecoderStatus::FormatUnstable);
    script->outputInfo.dwFlags = MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES;
    EXPECT_EQ(fetchAfter({S_OK}), DecoderStatus::Failed) << "success without a sample";
    EXPECT_TRUE(rig.frames.empty());

    script->outputInfo.dwFlags = 0;
    EXPECT_EQ(fetchAfter({kChange}), DecoderStatus::NeedsInput);
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_EQ(getSampleMemoryBuffer(rig.frames[0].get())->size(), (Size{640, 368}));
}

TEST_F(ScriptedVideoDecoder, ARefusedSampleLeavesNoTraceAndAResetForgetsTheRun)
{
    startWith(1);
    const auto state = adopt(rig.decoder->getDecoderState());
    const auto holds = [&](int index) { return state->canServe({.time = rig.timesOfSample(index).decodeTime}); };
    script->onInput = [](IMFSample&) { return E_FAIL; };
    EXPECT_EQ(rig.send(1), DecoderStatus::NoSample);
    EXPECT_TRUE(holds(0));
    EXPECT_FALSE(holds(1));
    FrameTimeRecord decoded;
    FrameTimeRecord shown;
    state->lastInputTimes(&decoded, &shown);
    EXPECT_EQ(decoded.time, rig.timesOfSample(0).decodeTime);

    // Drops the messages from opening and starting, so that the exact list below holds those of
    // the reset alone.
    script->messages.clear();
    rig.decoder->control(DecoderControl::Reset);
    EXPECT_THAT(script->messages, testing::ElementsAre(MFT_MESSAGE_COMMAND_FLUSH, MFT_MESSAGE_NOTIFY_BEGIN_STREAMING,
                                                       MFT_MESSAGE_NOTIFY_START_OF_STREAM));
    EXPECT_FALSE(holds(0));
    // onInput still fails, yet the answer is not NoSample as before: the decoder turns the sample
    // away before the transform sees it.
    EXPECT_EQ(rig.send(1), DecoderStatus::NeedsKeyFrame);
    // The fixture keeps its queue on a flush, so the time of sample 0 can still come out; the
    // decoder has to drop it, as it belongs to no sample of this run.
    EXPECT_EQ(rig.collect(), DecoderStatus::NeedsInput);
    EXPECT_TRUE(rig.frames.empty()) << "a frame from before the reset was delivered";
}

TEST_F(ScriptedVideoDecoder, EachTimeIsDeliveredOnceAndARequestTakesOnlyItsOwn)
{
    startWith(3);
    // The queue now reads 0, 0, 1, 2: the first frame comes out twice.
    times.push_front(times.front());
    const auto request = [&](int index) { return FrameTimeRecord{.time = rig.timesOfSample(index).presentationTime}; };
    DecoderStatus status = DecoderStatus::Failed;
    EXPECT_EQ(timesOf(rig.output->getHeldFrame(&status, request(0))).presentationTime, request(0).time);
    // The queue has to give up the second 0 and frame 1 before it reaches 2. Neither may be handed
    // over for this request, so it ends without a frame and the next one succeeds; frame 1 is then
    // gone, as canServe confirms at the end.
    EXPECT_FALSE(rig.output->getHeldFrame(&status, request(2)));
    EXPECT_EQ(status, DecoderStatus::NoFrame);
    EXPECT_TRUE(rig.output->getHeldFrame(&status, request(2)));
    EXPECT_EQ(status, DecoderStatus::Ok);
    EXPECT_FALSE(adopt(rig.decoder->getDecoderState())->canServe({.time = rig.timesOfSample(1).decodeTime}));
}

TEST(ScriptedMpeg4Decoder, GetsTheConfigurationAsUserDataAndIsNotMadeWithoutIt)
{
    const Tollerwyn::Test::ScriptedDecoder script(MFMediaType_Video, MFVideoFormat_MP4V, MFVideoFormat_NV12);
    TrackDecoder rig(Tollerwyn::Test::makeClip({.codec = "-c:v mpeg4", .frames = 2}));
    ASSERT_TRUE(rig.open());
    // Sized to the configuration, so GetBlob fails if the transform was given a longer blob.
    std::vector<uint8_t> userData(bytesOf(MediaAttr::getVideoEsdsAtom(rig.format)).size());
    EXPECT_EQ(
        script->inputType->GetBlob(MF_MT_USER_DATA, userData.data(), static_cast<UINT32>(userData.size()), nullptr),
        S_OK);
    EXPECT_TRUE(std::ranges::equal(userData, bytesOf(MediaAttr::getVideoEsdsAtom(rig.format))));

    MediaAttr::setVideoEsdsAtom(rig.format, nullptr);
    EXPECT_FALSE(rig.open());
}

} // namespace
} // namespace Tollerwyn::Video
