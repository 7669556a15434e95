/*
 * Turns the attribute sets that a reader fills into descriptions of a file and its first video
 * track. buildVideoMediaInfo copies chosen keys into a separate flat set, while
 * buildStreamMediaInfo adds the file's keys to the track's own set. Both take the track from the
 * list under kVideoTrackList and finish by naming its codec, which setCodecNameAttributes looks up
 * in a table of code ranges.
 */
#include "core/source/common/media_info.h"

#include "core/source/common/media_attr.h"

namespace Tollerwyn::Video {

using namespace MediaKey;

namespace {

// Both ends belong to the range, and a single code stands in both. The name must be a whole
// literal, because setCodecNameAttributes passes on its data() without a length.
struct CodecName {
    CodecId first;
    CodecId last;
    std::u16string_view name;
};

using enum CodecId;
// Searched from the top, so if two ranges overlap, the upper row wins.
constexpr CodecName kCodecNames[] = {
    {Dv25, Dv25, u"DVCPro 25"},
    {Dv50, Dv50, u"DVCPro 50"},
    {DvNtsc, DvNtsc, u"DV-25 NTSC"},
    {Dvh1, Dvh6, u"DVCPro HD"},
    {Dvc, Dvsl, u"DV"},
    {Dvcp, Dvcp, u"DV-25 PAL"},
    {Dv5n, Dv5n, u"DVCPro 50 NTSC"},
    {Dv5p, Dv5p, u"DVCPro 50 PAL"},
    {Dvhp, Dvhq, u"DVCPro HD"},
    {Dvpp, Dvpp, u"DV-25 PAL"},
    {Dmb1, Dmb1, u"Apple OpenDML JPEG"},
    {Jpeg, Jpeg, u"Apple Photo-JPEG"},
    {Mjpa, Mjpa, u"Motion-JPEG (Format A)"},
    {Mjpb, Mjpb, u"Motion-JPEG (Format B)"},
    {Mjpg, Mjpg, u"Motion-JPEG"},
    {Mpeg2, Mpeg2, u"MPEG2"},
    {Mp4v, Mp4v, u"MPEG-4 Video"},
    {H263, H263, u"H.263"},
    {H264, Avc1, u"H.264"},
    // Named as the other codings are, so that a description of HEVC says what it holds.
    {HostHevc, Hvc1, u"HEVC"},
    {ProRes4444, ProRes4444, u"Apple ProRes 4444"},
    {ProRes4444Xq, ProRes4444Xq, u"Apple ProRes 4444 XQ"},
    {ProRes422Hq, ProRes422Hq, u"Apple ProRes 422 HQ"},
    {ProRes422, ProRes422, u"Apple ProRes 422 SD"},
    {ProRes422Lt, ProRes422Lt, u"Apple ProRes 422 LT"},
    {ProRes422Proxy, ProRes422Proxy, u"Apple ProRes 422 Proxy"},
    {DnxHd, DnxHd, u"DNxHD"},
    {DnxHr, DnxHr, u"DNxHR"},
    {Ai57, Ai5i, u"AVCI-50"},
    {Ai17, Ai1i, u"AVCI-100"},
    {Ai27, Ai2i, u"AVCI-200"},
    {M22h, M22m, u"MPEG2 4:2:2"},
    {Mp24, Mp2h, u"MPEG2 HL"},
};

constexpr char kVideoMediaType[] = "Video";

} // namespace

IPtr<IMediaAttributes> createComponentInfoAttributes(const ComponentInfo& info)
{
    auto set = createMediaAttributes();
    const bool stored = MediaAttr::allStored({MediaAttr::setVideoVendorName(set, info.vendorName),
                                              MediaAttr::setVideoVendorSDKName(set, info.sdkName),
                                              MediaAttr::setVideoVendorSDKVersion(set, info.sdkVersion)});
    return stored ? set : nullptr;
}

bool copyAttribute(const char* key, AttributeSetRef from, AttributeSetRef to)
{
    AttributeValue value;
    if (!from || !to || from->get(key, &value) != Result::Ok)
        return false;
    // The copy gets standard flags, whatever the source's entry had. The answer does not depend on
    // whether the target stored it.
    to->set(key, &value, AttributeFlags::kStandard);
    return true;
}

int32_t copyIntegerAttribute(const char* key, AttributeSetRef from, AttributeSetRef to)
{
    return copyAttribute(key, from, to) ? MediaAttr::Getter<int32_t>{key}(from).value_or(0) : 0;
}

IPtr<IMediaTrackList> getAttributeObject(const char* key, AttributeSetRef set)
{
    return IPtr(MediaAttr::PointerGetter<IMediaTrackList*>{key}(set));
}

std::u16string_view codecDisplayName(CodecId codec)
{
    for (const CodecName& entry : kCodecNames) {
        if (codec >= entry.first && codec <= entry.last)
            return entry.name;
    }
    return u"";
}

// `from` and `to` may be the same set, since the id is read before the names are written. A codec
// without a row in the table gets an empty text under both keys.
Result setCodecNameAttributes(AttributeSetRef from, AttributeSetRef to)
{
    const std::optional<CodecId> codec = MediaAttr::getVideoCodecFourCC(from);
    if (!codec)
        return Result::Ok;
    const char16_t* name = codecDisplayName(*codec).data();
    return okIf(MediaAttr::allStored(
        {MediaAttr::write(to, kVideoCodecType, name), MediaAttr::write(to, kVideoCodecName, name)}));
}

Result buildVideoMediaInfo(AttributeSetRef source, AttributeSetRef target)
{
    if (!source || !target)
        return Result::False;
    MediaAttr::write(target, kMediaType, kVideoMediaType);
    copyAttribute(kVideoStreamFile, source, target);
    copyAttribute(kMediaReadableDuration, source, target);
    copyAttribute(kAudioReadableDuration, source, target);
    const int32_t videoStreams = copyIntegerAttribute(kVideoStreamCount, source, target);
    const int32_t audioStreams = copyIntegerAttribute(kAudioStreamCount, source, target);
    // What a reader says of the tracks that it cannot read.
    for (const char* key : {kVideoTrackCodes, kAudioTrackCodes, kVideoFragmented})
        copyAttribute(key, source, target);
    const auto tracks = getAttributeObject(kVideoTrackList, source);
    // A file without streams or video tracks still counts as described, and the target keeps the
    // file's keys from above. With both counts at 0 the track list is not used, even if it has
    // entries.
    if ((videoStreams == 0 && audioStreams == 0) || !tracks || tracks->count() == 0)
        return Result::Ok;

    const auto track = queryMediaAttributes(tracks->itemAt(0));
    if (!track)
        return Result::False;
    for (const char* key : {kVideoCodecFourCC, kMediaFrameRate, kMediaFrameCount, kMediaDuration, kImgWidth, kImgHeight,
                            kImgDisplayWidth, kImgDisplayHeight})
        copyAttribute(key, track, target);
    return setCodecNameAttributes(track, target);
}

IPtr<IMediaAttributes> buildStreamMediaInfo(AttributeSetRef source)
{
    // A null source gives a null list and so a null track, which ends in a null answer below.
    const auto tracks = getAttributeObject(kVideoTrackList, source);
    auto track = tracks ? queryMediaAttributes(tracks->itemAt(0)) : nullptr;
    // Unlike buildVideoMediaInfo, this demands both stream counts and the file. The chain stops at
    // the first step that fails, and what was added before stays in the track's set: if the source
    // has the counts but no file, the track has gained both counts and the answer is null.
    const bool complete = track && copyAttribute(kAudioStreamCount, source, track) &&
                          copyAttribute(kVideoStreamCount, source, track) &&
                          copyAttribute(kVideoStreamFile, source, track) &&
                          MediaAttr::write(track, kMediaType, kVideoMediaType) == Result::Ok &&
                          setCodecNameAttributes(track, track) == Result::Ok;
    return complete ? track : nullptr;
}

} // namespace Tollerwyn::Video
