/*
 * Translates codec ids, codec types and encoder settings from an attribute set into the GUIDs and
 * numbers that Media Foundation uses. Each function reads its keys afresh and keeps no state.
 * Those that return an optional pass a missing key on as an empty result, while the two yes-or-no
 * readers fall back to a default.
 */
#include "engine/source/codecs/media_foundation/attribute_readers.h"

namespace Tollerwyn::Video {

std::optional<GUID> mfSubtypeFromCodecId(AttributeSetRef set)
{
    // Several ids may share a subtype, as the five JPEG ids do, so the table cannot be read
    // backwards to find an id.
    static const std::pair<CodecId, GUID> kSubtypes[] = {
        {CodecId::Dv25, MFVideoFormat_DV25},   {CodecId::Dv50, MFVideoFormat_DV50},
        {CodecId::Dvh1, MFVideoFormat_DVH1},   {CodecId::Dvc, MFVideoFormat_DVC},
        {CodecId::Dvhd, MFVideoFormat_DVHD},   {CodecId::Dvsd, MFVideoFormat_DVSD},
        {CodecId::Dvsl, MFVideoFormat_DVSL},   {CodecId::Dmb1, MFVideoFormat_MJPG},
        {CodecId::Jpeg, MFVideoFormat_MJPG},   {CodecId::Mjpa, MFVideoFormat_MJPG},
        {CodecId::Mjpb, MFVideoFormat_MJPG},   {CodecId::Mjpg, MFVideoFormat_MJPG},
        {CodecId::Mpeg1, MFVideoFormat_MPG1},  {CodecId::Hvc1, MFVideoFormat_MPG1},
        {CodecId::Mpeg2, MFVideoFormat_MPEG2}, {CodecId::Mp4v, MFVideoFormat_MP4V},
        {CodecId::H263, MFVideoFormat_H263},   {CodecId::H264, MFVideoFormat_H264},
        {CodecId::Avc1, MFVideoFormat_H264},   {CodecId::Hevc, MFVideoFormat_HEVC},
        {CodecId::Hevs, MFVideoFormat_HEVC},
    };
    // This stays an optional: when the key is missing it equals no id in the table, and the search
    // ends empty.
    const auto wanted = MediaAttr::getVideoCodecFourCC(set);
    for (const auto& [id, subtype] : kSubtypes) {
        if (id == wanted)
            return subtype;
    }
    return std::nullopt;
}

// Coarser than the lookup by codec id: every DV variant becomes DVC here, where the table above
// tells them apart.
std::optional<GUID> mfSubtypeFromCodecType(AttributeSetRef set)
{
    switch (MediaAttr::getVideoCodecID(set).value_or(CodecType::Unknown)) {
    case CodecType::Dv:
        return MFVideoFormat_DVC;
    case CodecType::H263:
        return MFVideoFormat_H263;
    case CodecType::H264:
        return MFVideoFormat_H264;
    case CodecType::Hevc:
        return MFVideoFormat_HEVC;
    case CodecType::MotionJpeg:
        return MFVideoFormat_MJPG;
    case CodecType::Mpeg4:
        return MFVideoFormat_MP4V;
    default:
        return std::nullopt;
    }
}

std::optional<GUID> mfAudioSubtypeFromFormat(AttributeSetRef set)
{
    const auto coding = MediaAttr::getAudioFormat(set);
    const auto sampleFormat = MediaAttr::getAudioSampleFormat(set);
    // AAC needs the sample format to be present as well, although its value makes no difference
    // there.
    if (!sampleFormat)
        return std::nullopt;
    // Any sample format other than Float counts as integer PCM. A missing coding matches none of
    // these tests and gives an empty result.
    if (coding == AudioCoding::Pcm)
        return sampleFormat == AudioSampleFormat::Float ? MFAudioFormat_Float : MFAudioFormat_PCM;
    if (coding == AudioCoding::Aac || coding == AudioCoding::Mpeg2Aac)
        return MFAudioFormat_AAC;
    return std::nullopt;
}

namespace MfAttr {

namespace {

// The first two are profile numbers as the attribute set holds them; the Idc values below are what
// the H.264 stream itself carries.
constexpr uint8_t kMainProfile = 2;
constexpr uint8_t kHighProfile = 3;
constexpr uint32_t kBaselineProfileIdc = 66;
constexpr uint32_t kMainProfileIdc = 77;
constexpr uint32_t kHighProfileIdc = 100;
constexpr uint8_t kCabacEntropy = 2;

bool isH264(AttributeSetRef set)
{
    return MediaAttr::getVideoCodecID(set) == CodecType::H264;
}

} // namespace

std::optional<MfRatio> getFrameRate(AttributeSetRef set)
{
    MfRatio rate;
    // Both halves must be read, or the preset 0 over 1 would leak out as part of a real rate.
    if (MediaAttr::read(set, MediaKey::kMediaFrameRateNumerator, rate.numerator) != Result::Ok ||
        MediaAttr::read(set, MediaKey::kMediaFrameRateDenumerator, rate.denominator) != Result::Ok)
        return std::nullopt;
    return rate;
}

std::optional<uint32_t> getAudioSampleRate(AttributeSetRef set)
{
    double rate = 0;
    if (MediaAttr::read(set, MediaKey::kAudioSampleRate, rate) != Result::Ok)
        return std::nullopt;
    // The range is tested before the cast, because converting a double outside the target's range
    // is undefined. 44100.5 becomes 44100, and -1 becomes 0; a NaN fails both comparisons and
    // becomes 0 too.
    return rate >= 0 && rate <= UINT32_MAX ? static_cast<uint32_t>(rate) : 0;
}

bool getDisableHWAcceleration(AttributeSetRef set)
{
    return MediaAttr::getVideoInternalDisableHWAcceleration(set).value_or(false);
}

std::optional<uint32_t> getH264Profile(AttributeSetRef set)
{
    const auto profile = MediaAttr::getVideoProfile(set);
    if (!isH264(set) || !profile)
        return std::nullopt;
    // Profile 3 gives 100 and 2 gives 77; any other number falls back to baseline, 66.
    if (profile == kHighProfile)
        return kHighProfileIdc;
    return profile == kMainProfile ? kMainProfileIdc : kBaselineProfileIdc;
}

std::optional<int32_t> getH264Level(AttributeSetRef set)
{
    // Only the presence of a level counts; its value is not passed on.
    return isH264(set) && MediaAttr::getVideoProfileLevel(set) ? std::optional(-1) : std::nullopt;
}

bool getCabacEnabled(AttributeSetRef set)
{
    // A missing key takes the CABAC value itself, so the comparison comes out true.
    return MediaAttr::getVideoEntropy(set).value_or(kCabacEntropy) == kCabacEntropy;
}

} // namespace MfAttr
} // namespace Tollerwyn::Video
