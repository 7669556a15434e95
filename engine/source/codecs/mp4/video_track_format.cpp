#include "base/log.h"
#include "core/source/common/color_matrix.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "engine/source/codecs/converters/sequence_parameter_set.h"
#include "engine/source/codecs/converters/stream_headers.h"
#include "engine/source/codecs/mp4/edit_list.h"
#include "engine/source/codecs/mp4/readable_extent.h"
#include "engine/source/codecs/mp4/track_format.h"
#include "engine/source/codecs/mp4/video_timing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Tollerwyn::Video::Mp4 {

namespace {

using namespace MediaAttr;

struct Codec {
    uint32_t code;
    CodecId id;
    CodecType type;
};

constexpr Codec kCodecs[] = {
    {fourCc("AVdh"), CodecId::DnxHr, CodecType::DnxHd},
    {fourCc("AVdn"), CodecId::DnxHd, CodecType::DnxHd},
    {fourCc("ap4h"), CodecId::ProRes4444, CodecType::ProRes},
    {fourCc("ap4x"), CodecId::ProRes4444Xq, CodecType::ProRes},
    {fourCc("apch"), CodecId::ProRes422Hq, CodecType::ProRes},
    {fourCc("apcn"), CodecId::ProRes422, CodecType::ProRes},
    {fourCc("apco"), CodecId::ProRes422Proxy, CodecType::ProRes},
    {fourCc("apcs"), CodecId::ProRes422Lt, CodecType::ProRes},
    {fourCc("avc1"), CodecId::Avc1, CodecType::H264},
    {fourCc("dmb1"), CodecId::Dmb1, CodecType::MotionJpeg},
    {fourCc("dv5n"), CodecId::Dv5n, CodecType::Dv},
    {fourCc("dv5p"), CodecId::Dv5p, CodecType::Dv},
    {fourCc("dvc "), CodecId::DvNtsc, CodecType::Dv},
    {fourCc("dvcp"), CodecId::Dvcp, CodecType::Dv},
    {fourCc("dvh2"), CodecId::Dvh2, CodecType::Dv},
    {fourCc("dvh3"), CodecId::Dvh3, CodecType::Dv},
    {fourCc("dvh5"), CodecId::Dvh5, CodecType::Dv},
    {fourCc("dvh6"), CodecId::Dvh6, CodecType::Dv},
    {fourCc("dvhp"), CodecId::Dvhp, CodecType::Dv},
    {fourCc("dvhq"), CodecId::Dvhq, CodecType::Dv},
    {fourCc("dvpp"), CodecId::Dvpp, CodecType::Dv},
    {fourCc("h263"), CodecId::H263, CodecType::H263},
    {fourCc("hvc1"), CodecId::Hvc1, CodecType::Hevc},
    {fourCc("jpeg"), CodecId::Jpeg, CodecType::MotionJpeg},
    {fourCc("mjpa"), CodecId::Mjpa, CodecType::MotionJpeg},
    {fourCc("mp4v"), CodecId::Mp4v, CodecType::Mpeg4},
    // MPEG-2 under QuickTime's codes: HDV, XDCAM and IMX. The 4:2:2 ones go to a decoder of that profile.
    {fourCc("m2v1"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("mp2v"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv1"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv2"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv3"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv4"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv5"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv6"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv7"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv8"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdv9"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("hdva"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv1"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv2"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv3"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv4"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv5"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv6"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv7"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv8"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdv9"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdva"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdvb"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdvc"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdvd"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdve"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdvf"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdhd"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xdh2"), CodecId::Mpeg2, CodecType::Mpeg2},
    {fourCc("xd51"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd54"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd55"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd59"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd5a"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd5b"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd5c"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd5d"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd5e"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("xd5f"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("mx3n"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("mx3p"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("mx4n"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("mx4p"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("mx5n"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("mx5p"), CodecId::M22h, CodecType::Mpeg2Hd422},
    {fourCc("AVmp"), CodecId::M22h, CodecType::Mpeg2Hd422},
};

/// 'mp4v' carries other MPEG video too; its object type tells which. An MPEG-2 decoder decodes MPEG-1 as well.
Codec withObjectType(const Codec& codec, const VideoDescription& description)
{
    constexpr uint8_t kMpeg2Simple = 0x60, kMpeg2Main = 0x64, kMpeg2Studio = 0x65, kMpeg1 = 0x6A;
    const uint8_t type = description.esds ? description.esds->objectType : 0;
    if (codec.type != CodecType::Mpeg4)
        return codec;
    if (type == kMpeg2Studio)
        return {codec.code, CodecId::M22h, CodecType::Mpeg2Hd422};
    if (type >= kMpeg2Simple && type <= kMpeg2Main)
        return {codec.code, CodecId::Mpeg2, CodecType::Mpeg2};
    if (type == kMpeg1)
        return {codec.code, CodecId::Mpeg1, CodecType::Mpeg2};
    return codec;
}

/// The rate over the whole media is not the rate over the part of it that an edit shows, where the samples' durations
/// vary: there the time that the shown samples last stands, up to the edit's end, as the edit's span does for the
/// sound. An edit that shows every sample keeps the rate, and so do samples that last the usual time each, and those
/// whose durations did not give the rate, as where they are damaged.
FrameRate shownRate(const Movie& movie, const Track& track, const ShownFrames& shown, FrameRate rate)
{
    constexpr double kRoundingFactor = 1.01;
    const std::optional<ShownEdit> edit = firstShownEdit(track);
    const int64_t shownSamples = shown.frameCount - shown.samples.heldFrames;
    if (!edit || shownSamples >= track.samples->count())
        return rate;
    // In doubles, as damaged times may reach the ends of 64 bits.
    double lasting = 0, whole = 0;
    uint32_t index = 0;
    for (; index < track.samples->count(); ++index) {
        const auto sample = track.samples->sample(index);
        if (!sample)
            break;
        whole += sample->duration;
        const auto time = static_cast<int64_t>(sample->decodeTime + sample->compositionOffset);
        if (time >= shown.samples.shownFrom && time < shown.samples.shownUntil) {
            lasting += std::min(static_cast<double>(sample->duration),
                                static_cast<double>(shown.samples.shownUntil) - static_cast<double>(time));
        }
    }
    const double durationsRate = whole > 0 ? index / (whole / track.timeScale) : 0;
    if (std::max(durationsRate, rate.rate) > kRoundingFactor * std::min(durationsRate, rate.rate))
        return rate;
    const double span = (edit->delay / movie.timeScale) + (lasting / track.timeScale);
    const double counted = static_cast<double>(shown.frameCount) / rate.rate;
    if (!(span > 0) || std::abs(span - counted) <= 1 / rate.rate)
        return rate;
    const FrameRate spread = frameRateToFraction(static_cast<double>(shown.frameCount) / span);
    return isPlausibleRate(spread.rate) && spread.numerator != 0 && spread.denominator != 0 ? spread : rate;
}

bool writeTiming(AttributeSetRef format, const Movie& movie, const Track& track)
{
    const std::optional<VideoTiming> timing = videoTiming(movie, track);
    if (!timing)
        return false;
    // What the edit list shows is what plays, and so is all that the count and the duration tell.
    const std::optional<ShownFrames> shown =
        timing->isDamaged ? std::nullopt : shownFrames(movie, track, timing->rate.rate);
    const std::optional<int64_t> readable = readableFrames(movie, track, shown ? shown->samples : ShownSamples{});
    const Result readableStored = readable ? setMediaReadableFrameCount(format, *readable) : Result::Ok;
    if (shown) {
        const FrameRate rate = shownRate(movie, track, *shown, timing->rate);
        return allStored({setMediaFrameCount(format, shown->frameCount), setFrameRate(format, rate),
                          setMediaDuration(format, static_cast<double>(shown->frameCount) / rate.rate),
                          setVideoShownSamples(format, shown->samples), readableStored});
    }
    return allStored({setMediaFrameCount(format, track.samples->count()), setFrameRate(format, timing->rate),
                      setMediaDuration(format, timing->duration), readableStored});
}

/// The whole picture, unless 'clap' names a part of it.
Rect cleanAperture(const std::optional<ClapAtom>& clap, Size coded)
{
    if (!clap)
        return Rect::of(coded);
    const auto narrow = [](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, -1, INT32_MAX)); };
    const Rect aperture{narrow(clap->hOffset + (coded.width - clap->width + 1) / 2),
                        narrow(clap->vOffset + (coded.height - clap->height + 1) / 2), narrow(clap->width),
                        narrow(clap->height)};
    return aperture.isInside(coded) ? aperture : Rect::of(coded);
}

/// `stated` is the sample entry's size, where the stream's differs from it.
Size displaySize(const VideoTrack& track, const Rect& aperture, std::optional<Size> stated)
{
    const std::optional<PaspAtom>& pasp = track.description->pasp;
    if (!pasp) {
        const Size header{static_cast<int32_t>(track.displayWidth), static_cast<int32_t>(track.displayHeight)};
        // A header that shows the entry's size as it is shows the stream's so too.
        return stated == header ? aperture.size() : header;
    }
    auto width = static_cast<uint32_t>(aperture.width);
    scaleByRatioEven(width, {pasp->hSpacing, pasp->vSpacing}); // A useless spacing leaves the pixels square.
    return {static_cast<int32_t>(width), aperture.height};
}

/// Up to that many of the first sample's first bytes; none if it cannot be read.
std::vector<uint8_t> firstSampleStart(const Movie& movie, const VideoTrack& track, uint32_t longest)
{
    const auto first = track.samples->sample(0);
    std::vector<uint8_t> bytes(first ? std::min(first->size, longest) : 0);
    if (!bytes.empty() && !movie.file->read(first->offset, bytes))
        bytes.clear();
    return bytes;
}

/// What the stream's own header says, where the codec's record holds one that can be read: the first sequence
/// parameter set of H.264 and HEVC, the headers of MPEG-4 video. H.263 has none but each picture's; its size is the
/// first picture's.
std::optional<SequenceParameterSet> streamHeader(const Movie& movie, const VideoTrack& track)
{
    constexpr uint32_t kLongestPictureHeader = 16;
    const VideoDescription& description = *track.description;
    switch (description.code) {
    case fourCc("avc1"): {
        const std::optional<AvcConfig> config = parseAvcC(description.avcC);
        if (!config || config->sequenceParameterSets.empty())
            return std::nullopt;
        return parseSequenceParameterSet(config->sequenceParameterSets.front());
    }
    case fourCc("hvc1"):
        return parseHevcSequenceParameterSet(firstHevcSequenceParameterSet(description.hvcC));
    case fourCc("mp4v"):
        if (!description.esds || description.esds->objectType != EsDescriptor::kMpeg4Visual)
            return std::nullopt;
        return parseVideoObjectLayer(description.esds->decoderSpecificInfo);
    case fourCc("h263"): {
        const std::optional<Size> picture = parseH263PictureSize(firstSampleStart(movie, track, kLongestPictureHeader));
        return picture ? std::optional(SequenceParameterSet{.picture = *picture}) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

/// Without 'colr', the codes are those that the decoder takes from the stream, or the usual ones for the picture.
ColorCodes colorCodes(const VideoDescription& description, Size coded,
                      const std::optional<SequenceParameterSet>& stream)
{
    constexpr uint8_t kUnspecified = 2;
    const std::optional<ColrAtom>& colr = description.colr;
    if (!colr) {
        const Codec* codec = std::ranges::find(kCodecs, description.code, &Codec::code);
        if (codec != std::end(kCodecs) && codec->type == CodecType::MotionJpeg)
            return jpegColorCodes();
        ColorCodes codes = defaultColorCodes(coded);
        if (stream && stream->fullRange)
            codes.range = *stream->fullRange ? ColorRange::Full : ColorRange::Limited;
        if (stream && stream->colorDescription) {
            const auto [primaries, transfer, matrix] = *stream->colorDescription;
            codes.primaries = primaries != kUnspecified ? static_cast<ColorPrimaries>(primaries) : codes.primaries;
            codes.transfer = transfer != kUnspecified ? static_cast<ColorTransfer>(transfer) : codes.transfer;
            codes.matrix = matrix != kUnspecified ? static_cast<ColorMatrixCode>(matrix) : codes.matrix;
        }
        return codes;
    }
    const ColorCodes codes{static_cast<ColorPrimaries>(colr->primaries), static_cast<ColorTransfer>(colr->transfer),
                           static_cast<ColorMatrixCode>(colr->matrix),
                           colr->fullRange ? ColorRange::Full : ColorRange::Limited};
    if (codes.transfer == ColorTransfer::Unspecified && description.gamma)
        return colorCodesFromGamma(codes, *description.gamma);
    return codes;
}

/// Whether a picture of that size can come from a real stream. The file's sizes decide how much memory every frame
/// takes, so a damaged one must not reach the decoders and the host.
bool isPlausible(Size size)
{
    constexpr int32_t kLargestSide = 16384;
    constexpr int64_t kLargestArea = int64_t{16384} * 8192;
    return size.width <= kLargestSide && size.height <= kLargestSide &&
           int64_t{size.width} * size.height <= kLargestArea;
}

/// False, with a line in the log, for a track whose sizes no real stream has. However stretched its pixels, a picture
/// is only refused for the size at which it is shown.
bool checkSizes(const VideoDescription& description, Size coded, Size display)
{
    if (isPlausible(coded) && isPlausible(display))
        return true;
    const PaspAtom pasp = description.pasp.value_or(PaspAtom{1, 1});
    MORVELT_LOG(LogLevel::Warning,
                "A video track is left out: its picture of %d x %d pixels, shown as %d x %d with pixels of %u:%u, is "
                "larger than any stream's\n",
                coded.width, coded.height, display.width, display.height, pasp.hSpacing, pasp.vSpacing);
    return false;
}

bool writeGeometry(AttributeSetRef format, const Movie& movie, const VideoTrack& track)
{
    const VideoDescription& description = *track.description;
    const Size stated{description.width, description.height};
    // The stream's own size wins over the entry's, which may be damaged or stretch the picture.
    const std::optional<SequenceParameterSet> stream = streamHeader(movie, track);
    const Size coded = stream ? stream->picture : stated;
    const Rect aperture = cleanAperture(description.clap, coded);
    const Size display = displaySize(track, aperture, coded != stated ? std::optional(stated) : std::nullopt);
    AspectRatio aspect;
    return !coded.isEmpty() && display != Size{} && checkSizes(description, coded, display) &&
           calcDisplayAspectRatio(aspect, display) == Result::Ok &&
           allStored({setImgSize(format, coded), setCleanAperture(format, aperture), setImgDisplaySize(format, display),
                      setImageAspectRatio(format, aspect), setImgColor(format, colorCodes(description, coded, stream)),
                      description.colr ? Result::Ok : setImgColorUnstated(format, true)});
}

bool writeBlob(AttributeSetRef format, Setter<IDataBlob*> setter, Bytes bytes)
{
    return setter(format, makeObject<DataBlob>(bytes).get()) == Result::Ok;
}

bool writeMpegRecords(AttributeSetRef format, const EsDescriptor& esds)
{
    // The object types that the MP4 registration authority had assigned.
    const uint8_t type = esds.objectType;
    const bool isKnown = type == 1 || type == 2 || type == 8 || type == 32 || type == 64 ||
                         (type >= 96 && type <= 110) || (type >= 160 && type <= 172) || type == 225;
    return isKnown && setVideoMp4ObjTypeId(format, type) == Result::Ok &&
           (esds.decoderSpecificInfo.empty() || writeBlob(format, setVideoEsdsAtom, esds.decoderSpecificInfo));
}

/// The start of the first JPEG picture, where its header tells its layout, so that a decoder framework that cannot
/// decode that layout can refuse the stream before it is chosen. Optional: a track without it still plays.
void writeJpegHeader(AttributeSetRef format, const Movie& movie, const VideoTrack& track)
{
    constexpr uint32_t kLongestHeader = 4096;
    const std::vector<uint8_t> header = firstSampleStart(movie, track, kLongestHeader);
    if (!header.empty())
        writeBlob(format, setVideoDataBuffer, header);
}

/// What a decoder needs before the first sample.
bool writeCodecRecords(AttributeSetRef format, CodecType type, const Movie& movie, const VideoTrack& track)
{
    constexpr uint8_t kJpegObjectType = 0x6C;
    const VideoDescription& description = *track.description;
    switch (type) {
    case CodecType::MotionJpeg:
        writeJpegHeader(format, movie, track);
        return true;
    case CodecType::Mpeg4:
        if (description.esds && description.esds->objectType == kJpegObjectType)
            writeJpegHeader(format, movie, track);
        return description.esds && writeMpegRecords(format, *description.esds);
    case CodecType::H264:
        return !description.avcC.empty() && writeBlob(format, setVideoAvcCAtom, description.avcC);
    case CodecType::Hevc:
        // Optional: a stream may carry its parameter sets in its samples.
        return description.hvcC.empty() || writeBlob(format, setVideoDataBuffer, description.hvcC);
    case CodecType::DnxHd: {
        // Only a frame's own header tells the variant.
        std::array<uint8_t, 80> header{};
        const auto first = track.samples->sample(0);
        return first && movie.file->read(first->offset, header) && writeBlob(format, setVideoDataBuffer, header);
    }
    default:
        return true;
    }
}

bool writeCodec(AttributeSetRef format, const Movie& movie, const VideoTrack& track)
{
    const Codec* entry = std::ranges::find(kCodecs, track.description->code, &Codec::code);
    if (entry == std::end(kCodecs))
        return false;
    const Codec codec = withObjectType(*entry, *track.description);
    // In spite of its name, the key is set for the codecs that predict between frames.
    const bool independent = codec.type == CodecType::H263 || codec.type == CodecType::H264 ||
                             codec.type == CodecType::Hevc || codec.type == CodecType::Mpeg4 ||
                             codec.type == CodecType::Mpeg2 || codec.type == CodecType::Mpeg2Hd422;
    return allStored({setVideoCodecID(format, codec.type), setVideoCodecFourCC(format, codec.id),
                      setVideoSampleIndependent(format, independent)}) &&
           writeCodecRecords(format, codec.type, movie, track);
}

} // namespace

IPtr<IMediaAttributes> buildVideoFormat(const Movie& movie, const VideoTrack& track)
{
    const IPtr<IMediaAttributes> format = createComponentInfoAttributes(kComponentInfo);
    const bool complete = format && track.description && track.samples && writeTiming(format, movie, track) &&
                          writeGeometry(format, movie, track) && writeCodec(format, movie, track);
    return complete ? format : nullptr;
}

} // namespace Tollerwyn::Video::Mp4
