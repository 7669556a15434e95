/*
 * Translates subtype GUIDs into the program's own format and codec values through constant tables
 * and writes the result to an attribute set. Each subtype setter looks its GUID up first and calls
 * the matching MediaAttr setter only when a value was found. The tables are separate, so a subtype
 * may be known to one and not to another: HEVC has a codec type but no codec id.
 */
#include "core/source/common/mf_attr.h"

namespace Tollerwyn::Video::MfAttr {
namespace {

/// Most subtypes are a format tag or a four-character code in front of a fixed tail.
constexpr GUID subtypeOf(uint32_t tag)
{
    // Only the first field differs between these subtypes: tag 0x1610 gives
    // 00001610-0000-0010-8000-00AA00389B71.
    GUID subtype = Platform::makeGuid("00000000-0000-0010-8000-00AA00389B71");
    subtype.Data1 = tag;
    return subtype;
}

constexpr GUID subtypeOf(const char (&code)[5])
{
    // The first character lands in the lowest byte, so YUY2 becomes 0x32595559. The array bound of
    // 5 counts the closing zero, so a literal that is not four characters long does not compile.
    return subtypeOf(static_cast<uint32_t>(code[0] | code[1] << 8 | code[2] << 16 | code[3] << 24));
}

template <class T>
using Mapping = std::pair<GUID, T>;

constexpr Mapping<PixelFormat> kPixelFormats[] = {
    {subtypeOf("YUY2"), PixelFormat::Yuy2},
    {subtypeOf("NV12"), PixelFormat::Nv12},
    {subtypeOf("YV12"), PixelFormat::Planar420},
};

// Each DV variant keeps its own id here, while kCodecTypes folds dvsl, dvc, dvsd and dvhd into one
// type.
constexpr Mapping<CodecId> kCodecIds[] = {
    {subtypeOf("H264"), CodecId::H264}, {subtypeOf("H263"), CodecId::H263}, {subtypeOf("MP4V"), CodecId::Mp4v},
    {subtypeOf("MJPG"), CodecId::Mjpg}, {subtypeOf("dv25"), CodecId::Dv25}, {subtypeOf("dv50"), CodecId::Dv50},
    {subtypeOf("dvh1"), CodecId::Dvh1}, {subtypeOf("dvc "), CodecId::Dvc},  {subtypeOf("dvsd"), CodecId::Dvsd},
    {subtypeOf("dvhd"), CodecId::Dvhd}, {subtypeOf("dvsl"), CodecId::Dvsl},
};

constexpr Mapping<CodecType> kCodecTypes[] = {
    {subtypeOf("H264"), CodecType::H264},
    {subtypeOf("H263"), CodecType::H263},
    {subtypeOf("MJPG"), CodecType::MotionJpeg},
    {subtypeOf("MP4V"), CodecType::Mpeg4},
    {Platform::makeGuid("E06D8026-DB46-11CF-B4D1-00805F6CBBEA"), CodecType::Mpeg2},
    {subtypeOf("MPG1"), CodecType::Mpeg1},
    {subtypeOf("dvsl"), CodecType::Dv},
    {subtypeOf("dvc "), CodecType::Dv},
    {subtypeOf("dvsd"), CodecType::Dv},
    {subtypeOf("dvhd"), CodecType::Dv},
    {subtypeOf("HEVC"), CodecType::Hevc},
    {subtypeOf("HEVS"), CodecType::Hevc},
};

// Integer and floating-point PCM give the same coding, so this value alone does not tell them
// apart.
constexpr Mapping<AudioCoding> kAudioCodings[] = {
    {subtypeOf(0x0001), AudioCoding::Pcm},
    {subtypeOf(0x0003), AudioCoding::Pcm}, // Floating point.
    {subtypeOf(0x1610), AudioCoding::Aac},
    {subtypeOf(0x00FF), AudioCoding::Aac}, // Raw.
};

template <class T, size_t kCount>
std::optional<T> lookUp(const Mapping<T> (&table)[kCount], const GUID& subtype)
{
    for (const auto& [id, value] : table) {
        if (id == subtype)
            return value;
    }
    return std::nullopt;
}

template <class T>
Result setIfKnown(MediaAttr::Setter<T> setter, AttributeSetRef set, std::optional<T> value)
{
    return value ? setter(set, *value) : Result::False;
}

} // namespace

std::optional<PixelFormat> mfSubtypeToPixelFormat(const GUID& subtype)
{
    return lookUp(kPixelFormats, subtype);
}

std::optional<CodecId> mfSubtypeToCodecId(const GUID& subtype)
{
    return lookUp(kCodecIds, subtype);
}

std::optional<CodecType> mfSubtypeToCodecType(const GUID& subtype)
{
    return lookUp(kCodecTypes, subtype);
}

Result setVideoPixelFormat(AttributeSetRef set, const GUID& subtype)
{
    return setIfKnown(MediaAttr::setVideoPixelFormat, set, mfSubtypeToPixelFormat(subtype));
}

Result setVideoCodecFourCC(AttributeSetRef set, const GUID& subtype)
{
    return setIfKnown(MediaAttr::setVideoCodecFourCC, set, mfSubtypeToCodecId(subtype));
}

Result setVideoCodecID(AttributeSetRef set, const GUID& subtype)
{
    return setIfKnown(MediaAttr::setVideoCodecID, set, mfSubtypeToCodecType(subtype));
}

Result setAudioFormat(AttributeSetRef set, const GUID& subtype)
{
    return setIfKnown(MediaAttr::setAudioFormat, set, lookUp(kAudioCodings, subtype));
}

Result setAudioSampleRate(AttributeSetRef set, uint32_t samplesPerSecond)
{
    // A double holds every 32-bit integer exactly, so no rate is rounded.
    return MediaAttr::write(set, MediaKey::kAudioSampleRate, static_cast<double>(samplesPerSecond));
}

} // namespace Tollerwyn::Video::MfAttr
