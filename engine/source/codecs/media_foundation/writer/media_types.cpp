/*
 * Builds the media types that the encoder and the sink writer are configured with. `createType`
 * starts a type, `with` adds plain numbers, and the audio and video builders add what their
 * streams share; the public functions then choose the subtype and put the codec's own values on
 * top. A null passes through the chain, so a failure in an early step surfaces as a null result at
 * the end.
 */
#include "engine/source/codecs/media_foundation/writer/media_types.h"

#include "core/source/common/color_matrix.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

struct Number {
    GUID key;
    UINT32 value;
};

// Takes a null type and returns null, which lets calls be nested without checks between them. If
// one value is refused, the half-filled type is dropped as well.
ComPtr<IMFMediaType> with(ComPtr<IMFMediaType> type, std::initializer_list<Number> numbers)
{
    for (const auto& [key, value] : numbers) {
        if (!type || FAILED(type->SetUINT32(key, value)))
            return nullptr;
    }
    return type;
}

ComPtr<IMFMediaType> createType(REFGUID majorType, REFGUID subtype)
{
    ComPtr<IMFMediaType> type;
    if (FAILED(MFCreateMediaType(type.put())) || FAILED(type->SetGUID(MF_MT_MAJOR_TYPE, majorType)) ||
        FAILED(type->SetGUID(MF_MT_SUBTYPE, subtype)))
        return nullptr;
    return type;
}

// PCM and AAC types are filled from the same fields, so the two sides of the audio encoder agree
// on depth, rate and channels.
ComPtr<IMFMediaType> createAudioType(REFGUID subtype, const AudioExportFormat& format)
{
    return with(createType(MFMediaType_Audio, subtype), {{MF_MT_AUDIO_BITS_PER_SAMPLE, format.bitsPerSample},
                                                         {MF_MT_AUDIO_SAMPLES_PER_SECOND, sampleRateOf(format)},
                                                         {MF_MT_AUDIO_NUM_CHANNELS, format.channels}});
}

// A code without a counterpart here is stated as unknown, not as the nearest match.
UINT32 primariesOf(ColorPrimaries primaries)
{
    switch (primaries) {
    case ColorPrimaries::Bt709:
        return MFVideoPrimaries_BT709;
    case ColorPrimaries::Bt601:
        return MFVideoPrimaries_SMPTE170M;
    case ColorPrimaries::Bt2020:
        return MFVideoPrimaries_BT2020;
    default:
        return MFVideoPrimaries_Unknown;
    }
}

/// The curves of BT.601 and BT.709 are one, and Media Foundation names only the second.
UINT32 transferOf(ColorTransfer transfer)
{
    return transfer == ColorTransfer::Bt709 || transfer == ColorTransfer::Bt601 ? MFVideoTransFunc_709
                                                                                : MFVideoTransFunc_Unknown;
}

UINT32 matrixOf(ColorMatrixCode matrix)
{
    switch (matrix) {
    case ColorMatrixCode::Bt709:
        return MFVideoTransferMatrix_BT709;
    case ColorMatrixCode::Bt601:
    // BT.470 BG uses the same matrix coefficients as BT.601.
    case ColorMatrixCode::Bt470Bg:
        return MFVideoTransferMatrix_BT601;
    case ColorMatrixCode::Bt2020:
        return MFVideoTransferMatrix_BT2020_10;
    default:
        return MFVideoTransferMatrix_Unknown;
    }
}

ComPtr<IMFMediaType> createVideoType(REFGUID subtype, const VideoExportFormat& format)
{
    // The pictures are made in the colours of their size, and every type of the stream says which, so that the
    // encoder can write them into the stream for players to read.
    const ColorCodes colors =
        exportColorCodes({static_cast<int32_t>(format.width), static_cast<int32_t>(format.height)});
    auto type = with(createType(MFMediaType_Video, subtype),
                     {{MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive},
                      {MF_MT_VIDEO_PRIMARIES, primariesOf(colors.primaries)},
                      {MF_MT_TRANSFER_FUNCTION, transferOf(colors.transfer)},
                      {MF_MT_YUV_MATRIX, matrixOf(colors.matrix)},
                      {MF_MT_VIDEO_NOMINAL_RANGE,
                       static_cast<UINT32>(colors.isFullRange() ? MFNominalRange_0_255 : MFNominalRange_16_235)}});
    const ExportRate& rate = format.frameRate;
    // Size and ratios each pack two 32-bit numbers into one 64-bit attribute, so `with` cannot set
    // them. The frame rate stays a fraction: 30000/1001 is stored as it is, not as 29.97.
    if (!type || FAILED(MFSetAttributeSize(type.get(), MF_MT_FRAME_SIZE, format.width, format.height)) ||
        FAILED(MFSetAttributeRatio(type.get(), MF_MT_FRAME_RATE, rate.numerator, rate.denominator)) ||
        FAILED(MFSetAttributeRatio(type.get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1)))
        return nullptr;
    return type;
}

} // namespace

ColorCodes exportColorCodes(Size size)
{
    return defaultColorCodes(size);
}

uint32_t sampleRateOf(const AudioExportFormat& format)
{
    const ExportRate& rate = format.sampleRate;
    // The division truncates: 88201/2 gives 44100. `addAudioStream` adds no stream for a rate of
    // 0.
    return rate.denominator == 0 ? 0 : rate.numerator / rate.denominator;
}

// Both the media type and the choice about CABAC go by this, so they agree even on an unknown
// profile.
eAVEncH264VProfile h264ProfileOf(const VideoExportFormat& format)
{
    switch (format.profile) {
    case VideoExportFormat::Profile::Main:
        return eAVEncH264VProfile_Main;
    case VideoExportFormat::Profile::High:
        return eAVEncH264VProfile_High;
    default:
        return eAVEncH264VProfile_Base;
    }
}

ComPtr<IMFMediaType> createAudioInputType(const AudioExportFormat& format)
{
    return createAudioType(MFAudioFormat_PCM, format);
}

ComPtr<IMFMediaType> createAudioOutputType(const AudioExportFormat& format)
{
    // Kilobits become bytes: 192 gives 192 * 125 = 24000 bytes a second.
    return with(createAudioType(MFAudioFormat_AAC, format),
                {{MF_MT_AUDIO_AVG_BYTES_PER_SECOND, format.kilobitsPerSecond * (1000 / 8)}});
}

ComPtr<IMFMediaType> createNv12InputType(const VideoExportFormat& format)
{
    return createVideoType(MFVideoFormat_NV12, format);
}

ComPtr<IMFMediaType> createH264OutputType(const VideoExportFormat& format)
{
    // The level goes only on the encoder's output type; the type that the sink writer gets carries
    // none.
    constexpr UINT32 kEncoderChoosesLevel = UINT32_MAX;
    return with(createH264StreamType(format), {{MF_MT_MPEG2_LEVEL, kEncoderChoosesLevel}});
}

// Also the base of the encoder's output type, so that what the encoder gives and what the sink
// writer expects have the same profile, bit rate, size and colours.
ComPtr<IMFMediaType> createH264StreamType(const VideoExportFormat& format)
{
    return with(
        createVideoType(MFVideoFormat_H264, format),
        {{MF_MT_AVG_BITRATE, format.bitsPerSecond}, {MF_MT_MPEG2_PROFILE, static_cast<UINT32>(h264ProfileOf(format))}});
}

} // namespace Tollerwyn::Video
