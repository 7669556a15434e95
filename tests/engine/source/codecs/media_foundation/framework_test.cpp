/*
 * Covers the Media Foundation frameworks from start-up and probing to decoded frames. The first
 * tests check that COM is left as it was found and that codecs, sizes and sound formats are
 * accepted or refused as expected. Then a hand-made media type is changed step by step and fed to
 * one MediaFoundationVideoStreamInfo, so each step there builds on the attributes set before it.
 * The last test decodes a real H.264 clip and compares its first frames with a reference.
 */
#include "base/system_info.h"
#include "engine/source/codecs/media_foundation/audio_decoder_framework.h"
#include "engine/source/codecs/media_foundation/media_type_readers.h"
#include "engine/source/codecs/media_foundation/video_decoder_framework.h"
#include "engine/source/codecs/media_foundation/video_stream_info.h"
#include "tests/engine/source/codecs/media_foundation/track_decoder.h"

#include <gtest/gtest.h>

#include <thread>

namespace Tollerwyn::Video {
namespace {

using namespace MediaAttr;

TEST(MediaFoundationFramework, StartsInEitherApartmentAndLeavesTheThreadAsItWas)
{
    for (const DWORD model : {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}) {
        // COM apartments belong to a thread, so each model gets a fresh one. The temporary jthread
        // is joined at the end of the statement, before the next model is tried.
        std::jthread([model] {
            {
                const Platform::ComApartment hosts(model);
                void* framework = nullptr;
                EXPECT_EQ(
                    createMediaFoundationFrameworkFactory()->createFramework(IAudioDecoderFramework::iid, &framework),
                    Result::Ok);
                EXPECT_TRUE(adopt(static_cast<IAudioDecoderFramework*>(framework)));
                // S_FALSE means that COM was already initialised on this thread, so the host's
                // apartment still exists after the framework is gone. S_OK further down means that
                // it was not, so nothing was left behind.
                EXPECT_EQ(Platform::ComApartment(model).result(), S_FALSE) << "the host's apartment was ended";
            }
            EXPECT_EQ(Platform::ComApartment(model).result(), S_OK) << "ours was left open";
        });
    }
}

TEST(MediaFoundationFramework, ProbesVideoByCodecAndSize)
{
    const SystemVersion version = SystemInfo::get().version;
    // Version 6.1 makes this false and 6.2, which is Windows 8, makes it true.
    const bool hasH263 = version.major > 6 || version.minor >= 2;
    const struct {
        CodecType codec;
        Size size;
        Result expected;
    } cases[] = {
        {CodecType::H264, {4096, 2304}, Result::Ok},
        {CodecType::H264, {4096, 2305}, Result::NotImplemented},
        {CodecType::H264, {65535, 65535}, Result::NotImplemented},
        {CodecType::Mpeg4, {8192, 4320}, Result::Ok},
        {CodecType::H263, {176, 144}, hasH263 ? Result::Ok : Result::NotImplemented},
        {CodecType::MotionJpeg, {720, 576}, Result::Ok},
        {CodecType::Hevc, {1920, 1080}, Result::False},
        {CodecType::Dv, {720, 576}, Result::False},
        {CodecType::Mpeg2, {720, 576}, Result::InvalidArgument},
    };
    for (const auto& [codec, size, expected] : cases) {
        const auto format = createMediaAttributes();
        setVideoCodecID(format, codec);
        setImgSize(format, size);
        int32_t score = 0;
        EXPECT_EQ(MediaFoundationVideoDecoderFramework().probe(nullptr, &score, format.get(), nullptr), expected)
            << static_cast<int>(codec) << " at height " << size.height;
        EXPECT_EQ(score, expected == Result::Ok ? 40 : 0);
    }
}

TEST(MediaFoundationFramework, ReadsSoundFormats)
{
    const auto format = createMediaAttributes();
    int32_t score = 0;
    // PCM alone does not say how samples are stored, so the probe calls the format invalid until a
    // sample format is set.
    setAudioFormat(format, AudioCoding::Pcm);
    EXPECT_EQ(MediaFoundationAudioDecoderFramework().probe(nullptr, &score, format.get(), nullptr),
              Result::InvalidArgument);
    setAudioSampleFormat(format, AudioSampleFormat::Float);
    EXPECT_EQ(mfAudioSubtypeFromFormat(format), MFAudioFormat_Float);
    setAudioFormat(format, AudioCoding::Mpeg2Aac);
    EXPECT_EQ(mfAudioSubtypeFromFormat(format), MFAudioFormat_AAC);
    EXPECT_EQ(MediaFoundationAudioDecoderFramework().probe(nullptr, &score, format.get(), nullptr), Result::Ok);

    // Rates are stored as floating point and cut to whole numbers. Negative ones and those too
    // large for the integer read as 0.
    for (const auto& [stored, read] : {std::pair(44100.9, 44100u), {-1.0, 0}, {1e30, 0}}) {
        write(format, MediaKey::kAudioSampleRate, stored);
        EXPECT_EQ(MfAttr::getAudioSampleRate(format), read);
    }
}

TEST(MediaFoundationFramework, ANewOutputTypeChangesTheGeometryButNotTheColours)
{
    const auto running = createMediaFoundationFrameworkFactory();
    Platform::ComPtr<IMFMediaType> type;
    ASSERT_EQ(MFCreateMediaType(type.put()), S_OK);
    const auto setArea = [&](REFGUID key, const MFVideoArea& area) {
        type->SetBlob(key, reinterpret_cast<const UINT8*>(&area), sizeof area);
    };
    const auto colors = [](uint8_t primaries, uint8_t transfer, uint8_t matrix, uint8_t range) {
        return std::bit_cast<ColorCodes>(std::array{primaries, transfer, matrix, range});
    };
    MediaFoundationVideoStreamInfo stream;
    stream.displaySize = {1024, 576};
    stream.statedDisplaySize = {1024, 576};

    type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12);
    // The type has a subtype but no frame size yet, and is refused.
    EXPECT_FALSE(stream.updateOutputFormat(*type));
    MFSetAttributeSize(type.get(), MF_MT_FRAME_SIZE, 1920, 1088);
    // Without an aperture, the container's size is believed only if padding explains the difference. Otherwise the
    // picture is the stream's, and is shown with the container's pixel aspect.
    const struct {
        Size stated;
        Size picture;
        Size display;
    } rows[] = {
        {{1920, 1080}, {1920, 1080}, {1024, 576}},  {{1910, 1060}, {1910, 1060}, {1024, 576}},
        {{1440, 1080}, {1920, 1088}, {2560, 1088}}, {{1920, 1090}, {1920, 1088}, {1938, 1088}},
        {{1920, 1}, {1920, 1088}, {2, 1088}},       {{30, 1080}, {1920, 1088}, {1920, 1088}},
    };
    for (const auto& row : rows) {
        stream.statedSize = row.stated;
        // The update overwrites the display size, so each row must start again from the stated
        // one.
        stream.displaySize = stream.statedDisplaySize;
        ASSERT_TRUE(stream.updateOutputFormat(*type));
        EXPECT_EQ(stream.cleanAperture, Rect::of(row.picture));
        EXPECT_EQ(stream.displaySize, row.display) << row.stated.height;
    }
    stream.statedSize = {1920, 1080};
    stream.displaySize = stream.statedDisplaySize;
    EXPECT_EQ(readColorCodes(*type), colors(0, 1, 2, 1));

    // Offsets are pairs of a fraction and a whole number, so this area starts at 8, 4. It takes
    // precedence over the geometric aperture set next, although the display size matches the
    // latter.
    setArea(MF_MT_MINIMUM_DISPLAY_APERTURE, {{0, 8}, {0, 4}, {1904, 1072}});
    setArea(MF_MT_GEOMETRIC_APERTURE, {{}, {}, {1920, 1080}});
    type->SetUINT32(MF_MT_VIDEO_PRIMARIES, 2);
    type->SetUINT32(MF_MT_TRANSFER_FUNCTION, 15);
    type->SetUINT32(MF_MT_YUV_MATRIX, 40);
    type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, 1);
    ASSERT_TRUE(stream.updateOutputFormat(*type));
    EXPECT_EQ(stream.cleanAperture, (Rect{8, 4, 1904, 1072}));
    EXPECT_EQ(stream.displaySize, (Size{1920, 1080}));
    // Media Foundation numbers its values differently: primaries 2 become 1, transfer 15 becomes
    // 16 and range 1, which is full, becomes 0. Matrix 40 is unknown and gives 2.
    EXPECT_EQ(readColorCodes(*type), colors(1, 16, 2, 0));
    EXPECT_EQ(stream.colorCodes, colors(1, 16, 2, 0)) << "the file stated none, and the matrix is out of the table";

    // "Unknown" leaves a code alone; what the file states stays.
    stream.colorCodes = colors(6, 6, 6, 1);
    type->SetUINT32(MF_MT_VIDEO_PRIMARIES, 0);
    type->SetUINT32(MF_MT_YUV_MATRIX, 1);
    type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, 0);
    ASSERT_TRUE(stream.updateOutputFormat(*type));
    // Primaries and range are unknown and keep 6 and 1. The transfer function is still 15 from the
    // earlier step and gives 16, and matrix 1 gives 1.
    EXPECT_EQ(stream.colorCodes, colors(6, 16, 1, 1));
    // From here the colours count as the file's own, so the full range set next must not change
    // the 1.
    stream.colorsStated = true;
    type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, 1);
    ASSERT_TRUE(stream.updateOutputFormat(*type));
    EXPECT_EQ(stream.colorCodes, colors(6, 16, 1, 1));
}

// This one must also hold with Wine's decoder, which neither drains nor flushes.
// It reports an aperture only for a picture that it pads both ways, as it does this one.
TEST(MediaFoundationFramework, TheSystemsDecoderGivesTheFirstFramesOfH264Exactly)
{
    constexpr int kFrames = 250;
    constexpr size_t kWanted = 5;
    // Without B-frames the pictures come out in the order of the samples, so frame i can be
    // checked against the time of sample i. A width of 328 is no multiple of 16 and forces
    // padding.
    const auto clip = Tollerwyn::Test::makeClip(
        {.codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0", .width = 328, .frames = kFrames});
    TrackDecoder rig(clip);
    ASSERT_TRUE(rig.open());
    rig.startRun();
    // Feeds many more samples than the five frames need, because the decoder may hold some back
    // and is not drained.
    for (int64_t next = 0; next < kFrames && rig.frames.size() < kWanted;) {
        const DecoderStatus status = rig.send(next);
        ASSERT_TRUE(status == DecoderStatus::Ok || status == DecoderStatus::Busy);
        // Moves on only when the sample was taken; after Busy the same one is sent again once the
        // finished frames have been collected.
        next += status == DecoderStatus::Ok;
        ASSERT_EQ(rig.collect(), DecoderStatus::NeedsInput);
    }

    // Ends the test here if too few frames arrived, as the loop below indexes the first five.
    ASSERT_GE(rig.frames.size(), kWanted);
    const ReferenceFrames reference(clip, "nv12 -frames:v " + std::to_string(kWanted), kWanted);
    for (size_t i = 0; i < kWanted; ++i) {
        EXPECT_EQ(timesOf(rig.frames[i].get()).presentationTime,
                  rig.timesOfSample(static_cast<int64_t>(i)).presentationTime);
        EXPECT_TRUE(pixelsOf(rig.frames[i].get()) == reference[i]) << "frame " << i;
    }
}

} // namespace
} // namespace Tollerwyn::Video
