#include "host/linux/av_reader/packet_buffers.h"
#include "host/linux/av_reader/packet_source.h"
#include "host/linux/av_reader/tracks.h"
#include "host/linux/libav_codecs.h"

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/intreadwrite.h>
}

namespace Tollerwyn::Host {

using namespace Video;

namespace {

using Bytes = std::span<const uint8_t>;

/// Whether it is an 'avcC' or 'hvcC' record, and not parameter sets behind start codes.
bool isConfigurationRecord(Bytes extraData)
{
    return !extraData.empty() && extraData.front() == 1;
}

/// The first H.264 unit of that type among units with start codes; empty if there is none.
Bytes findUnit(Bytes rest, uint8_t type)
{
    constexpr uint8_t kStartCode[] = {0, 0, 1}, kTypeBits = 0x1F;
    while (!rest.empty()) {
        // The iterator form: Clang 14 cannot instantiate the range form over a span with libstdc++ 12.
        const auto code = std::search(rest.begin(), rest.end(), std::begin(kStartCode), std::end(kStartCode));
        Bytes unit(rest.begin(), code);
        rest = {code == rest.end() ? code : code + std::ssize(kStartCode), rest.end()};
        while (!unit.empty() && unit.back() == 0)
            unit = unit.first(unit.size() - 1);
        if (!unit.empty() && (unit.front() & kTypeBits) == type)
            return unit;
    }
    return {};
}

/// The module needs the record even for samples with start codes, which is how AVI and MXF store H.264.
std::vector<uint8_t> makeAvcC(Bytes extraData)
{
    constexpr uint8_t kSequenceSet = 7, kPictureSet = 8, kFourByteLengths = 0xFF, kOneSequenceSet = 0xE1;
    if (isConfigurationRecord(extraData))
        return {extraData.begin(), extraData.end()};
    const Bytes sequenceSet = findUnit(extraData, kSequenceSet);
    if (sequenceSet.size() < 4)
        return {};
    std::vector<uint8_t> record{1, sequenceSet[1], sequenceSet[2], sequenceSet[3], kFourByteLengths};
    const auto append = [&](uint8_t count, Bytes unit) {
        for (const size_t byte : {size_t{count}, unit.size() >> 8, unit.size()})
            record.push_back(static_cast<uint8_t>(byte));
        std::ranges::copy(unit, std::back_inserter(record));
    };
    append(kOneSequenceSet, sequenceSet);
    append(1, findUnit(extraData, kPictureSet));
    return record;
}

uint32_t codeOf(const IndexedStream& stream, bool isKnown)
{
    constexpr size_t kCompressionIdOffset = 0x28;
    if (!isKnown && stream.codec->codec_tag == 0)
        return mp4CodeOf(stream.codec->codec_id, AVMEDIA_TYPE_VIDEO);
    if (stream.codec->codec_id != AV_CODEC_ID_DNXHD)
        return stream.codec->codec_tag;
    return stream.firstBytes.size() >= kCompressionIdOffset + 4 ? AV_RB32(&stream.firstBytes[kCompressionIdOffset]) : 0;
}

/// The headers of an MPEG-4 Visual stream, which its decoder is given before the first picture. AVI files keep them
/// in the first picture, before its first start code of a picture.
std::vector<uint8_t> mpeg4Headers(const IndexedStream& stream)
{
    constexpr uint8_t kPictureStart[] = {0, 0, 1, 0xB6};
    if (!stream.extraData().empty())
        return {stream.extraData().begin(), stream.extraData().end()};
    const std::vector<uint8_t>& first = stream.firstBytes;
    const auto picture = std::search(first.begin(), first.end(), std::begin(kPictureStart), std::end(kPictureStart));
    return picture == first.end() ? std::vector<uint8_t>() : std::vector<uint8_t>(first.begin(), picture);
}

std::vector<uint8_t> privateDataOf(const IndexedStream& stream)
{
    if (stream.codec->codec_id == AV_CODEC_ID_H264)
        return makeAvcC(stream.extraData());
    if (stream.codec->codec_id == AV_CODEC_ID_MPEG4)
        return mpeg4Headers(stream);
    // As the module's own reader gives it: the frame's header.
    constexpr size_t kDnxHeaderSize = 80;
    const std::vector<uint8_t>& first = stream.firstBytes;
    if (stream.codec->codec_id == AV_CODEC_ID_DNXHD)
        return {first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(first.size(), kDnxHeaderSize))};
    return {};
}

Size displaySizeOf(const IndexedStream& stream)
{
    const AVCodecParameters& codec = *stream.codec;
    const AVRational aspect = stream.pixelAspect;
    if (aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den)
        return {codec.width, codec.height};
    const int64_t width = 2 * av_rescale(codec.width, aspect.num, int64_t{2} * aspect.den);
    return {width > 0 && width <= UINT16_MAX ? static_cast<int32_t>(width) : codec.width, codec.height};
}

/// Whether some picture needs another, or they are not stored in display order.
bool hasDependencies(const IndexedStream& stream)
{
    return !std::ranges::all_of(stream.packets, &IndexedPacket::isKeyFrame) ||
           !std::ranges::is_sorted(stream.displayPositions);
}

/// Its unit of time is one frame.
std::vector<SampleTableEntry> makeSampleTable(const IndexedStream& stream)
{
    const std::vector<int32_t>& shownAt = stream.displayPositions;
    std::vector<SampleTableEntry> table;
    int32_t keyFrame = 0, keyFrameBefore = 0, latestShown = 0;
    for (int32_t index = 0; index < std::ssize(shownAt); ++index) {
        if (stream.packets[index].isKeyFrame)
            keyFrameBefore = std::exchange(keyFrame, index);
        // The leading pictures of an open group refer to the group before.
        const int32_t start = shownAt[index] < shownAt[keyFrame] ? keyFrameBefore : keyFrame;
        // Only in MPEG-2 is a B picture never a reference.
        const bool isDisposable = stream.codec->codec_id == AV_CODEC_ID_MPEG2VIDEO && shownAt[index] < latestShown;
        latestShown = std::max(latestShown, shownAt[index]);
        table.push_back({index, shownAt[index] - index, static_cast<int16_t>(std::max(start - index, INT16_MIN)),
                         isDisposable ? SampleKind::Disposable : SampleKind::Ordinary});
    }
    table.push_back({std::ssize(shownAt)});
    return table;
}

/// No decoder is told the 'hvcC' record, so key frames are given its parameter sets.
AvPtr<AVPacket> withHevcParameterSets(AvPtr<AVPacket> packet, const AVCodecParameters& codec)
{
    AVBSFContext* made = nullptr;
    const AVBitStreamFilter* kind = av_bsf_get_by_name("hevc_mp4toannexb");
    if (!kind || av_bsf_alloc(kind, &made) < 0)
        return nullptr;
    const std::shared_ptr<AVBSFContext> filter(made, [](AVBSFContext* doomed) { av_bsf_free(&doomed); });
    const bool isDone = avcodec_parameters_copy(made->par_in, &codec) >= 0 && av_bsf_init(made) == 0 &&
                        av_bsf_send_packet(made, packet.get()) == 0 && av_bsf_receive_packet(made, packet.get()) == 0;
    return isDone ? std::move(packet) : nullptr;
}

/// It is its own table and reader: the demuxer and its position outlast the module's short holds on a reader.
class VideoTrack final : public Implements<IHostVideoTrack, IHostSampleTable, IHostSampleReader> {
public:
    explicit VideoTrack(std::shared_ptr<const IndexedStream> stream)
        : stream_(stream), table_(makeSampleTable(*stream)), isUniform_(!hasDependencies(*stream)), source_(stream)
    {}

    Result getSampleTable(IHostSampleTable** table) override
    {
        *table = retained(this);
        return Result::Ok;
    }

    Result getSampleReader(IHostSampleReader** reader) override
    {
        *reader = retained(this);
        return Result::Ok;
    }

    const SampleTableEntry* entries() override { return table_.data(); }
    bool isUniform() override { return isUniform_; }

    Result readSample(uint64_t index, IBufferList** sample, SampleReadInfo*) override
    {
        return guarded(Result::Failed, [&] {
            AvPtr<AVPacket> packet = source_.read(static_cast<int64_t>(index));
            if (packet && stream_->codec->codec_id == AV_CODEC_ID_HEVC && isConfigurationRecord(stream_->extraData()))
                packet = withHevcParameterSets(std::move(packet), *stream_->codec);
            if (!packet)
                return Result::Failed;
            *sample = makeObject<PacketBuffers>(std::move(packet)).take();
            return Result::Ok;
        });
    }

private:
    const std::shared_ptr<const IndexedStream> stream_;
    const std::vector<SampleTableEntry> table_;
    const bool isUniform_;
    PacketSource source_;
};

} // namespace

IPtr<IVideoTrackParams> describeVideoTrack(IPluginParameterFactory& factory, const IndexedStream& stream)
{
    const AVCodecParameters& codec = *stream.codec;
    const auto* known = std::ranges::find(kLibavVideoCodecs, codec.codec_id, &LibavVideoCodec::id);
    const Size size{codec.width, codec.height};
    const bool isKnown = known != std::end(kLibavVideoCodecs);
    const VideoFormatDescriptor picture{.formatId = isKnown ? known->formatId : Uid{},
                                        .code = codeOf(stream, isKnown),
                                        .codedSize = size,
                                        .cleanAperture = Rect::of(size),
                                        .displaySize = displaySizeOf(stream),
                                        .colorCodes = withStatedColors({}, codec.color_primaries, codec.color_trc,
                                                                       codec.color_space, codec.color_range)};
    const VideoTrackRecord track{.rateNumerator = static_cast<uint32_t>(stream.frameRate.num),
                                 .rateDenominator = static_cast<uint32_t>(stream.frameRate.den),
                                 .length = std::ssize(stream.packets),
                                 .sampleCount = stream.packets.size(),
                                 .dependency = hasDependencies(stream),
                                 .displaySize = picture.displaySize};
    const std::vector<uint8_t> privateData = privateDataOf(stream);
    IPtr<IVideoFormat> format;
    IPtr<IVideoTrackParams> params;
    if (factory.createVideoFormat(&picture, privateData.data(), privateData.size(), format.put()) == Result::Ok)
        factory.createVideoTrackParams(&track, format.get(), params.put());
    return params;
}

IPtr<IHostVideoTrack> createVideoTrack(std::shared_ptr<const IndexedStream> stream)
{
    return makeObject<VideoTrack>(std::move(stream));
}

} // namespace Tollerwyn::Host
