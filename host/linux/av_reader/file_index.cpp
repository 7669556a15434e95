#include "host/linux/av_reader/file_index.h"

#include "host/console.h"

#include <map>
#include <numeric>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Host {
namespace {

/// Enough for the header of a DNx frame and the headers that lead an MPEG-4 Visual stream.
constexpr int kFirstBytes = 1024;

/// Works out the display order from the pictures' own headers, for containers that store no presentation times.
class PictureOrder {
public:
    explicit PictureOrder(const AVCodecParameters& codec) : parser_(av_parser_init(codec.codec_id), av_parser_close)
    {
        if (parser_ && context_ && avcodec_parameters_to_context(context_.get(), &codec) >= 0)
            parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        else
            parser_.reset();
    }

    /// Of the next picture: a number that sorts as it is displayed.
    int64_t add(const AVPacket& packet)
    {
        constexpr int64_t kGroupSize = int64_t{1} << 33;
        if (!parser_)
            return 0;
        uint8_t* data = nullptr;
        int size = 0;
        av_parser_parse2(parser_.get(), context_.get(), &data, &size, packet.data, packet.size, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        if (context_->codec_id != AV_CODEC_ID_H264 && context_->codec_id != AV_CODEC_ID_HEVC) {
            // B pictures are shown before the reference picture that precedes them.
            const bool isReference = parser_->pict_type != AV_PICTURE_TYPE_B;
            group_ += isReference;
            return 2 * group_ + isReference;
        }
        // The picture order count starts again with each closed group.
        const int count = parser_->output_picture_number;
        const bool startsAgain = (packet.flags & AV_PKT_FLAG_KEY) && count <= highestCount_;
        group_ += startsAgain;
        highestCount_ = startsAgain ? count : std::max(highestCount_, count);
        return group_ * kGroupSize + count;
    }

private:
    std::unique_ptr<AVCodecParserContext, decltype(&av_parser_close)> parser_;
    AvPtr<AVCodecContext> context_{avcodec_alloc_context3(nullptr)};
    int64_t group_ = 0;
    int highestCount_ = INT32_MIN;
};

/// Where each key would stand after a stable sort.
std::vector<int32_t> ranksOf(const std::vector<int64_t>& keys)
{
    std::vector<int32_t> sorted(keys.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::ranges::stable_sort(sorted, {}, [&](int32_t index) { return keys[index]; });
    std::vector<int32_t> ranks(keys.size());
    for (int32_t rank = 0; rank < std::ssize(sorted); ++rank)
        ranks[sorted[rank]] = rank;
    return ranks;
}

std::shared_ptr<const AVCodecParameters> copyOf(const AVCodecParameters& codec)
{
    const std::shared_ptr<AVCodecParameters> copy(avcodec_parameters_alloc(),
                                                  [](AVCodecParameters* doomed) { avcodec_parameters_free(&doomed); });
    if (!copy || avcodec_parameters_copy(copy.get(), &codec) < 0)
        throw std::bad_alloc();
    return copy;
}

class StreamIndexer {
public:
    StreamIndexer(AVFormatContext& file, AVStream& stream, const std::string& path)
        : index_{path, stream.index, copyOf(*stream.codecpar), av_guess_frame_rate(&file, &stream, nullptr),
                 av_guess_sample_aspect_ratio(&file, &stream, nullptr)},
          order_(*stream.codecpar)
    {
        if (stream.start_time != AV_NOPTS_VALUE)
            index_.startSeconds = static_cast<double>(stream.start_time) * av_q2d(stream.time_base);
    }

    void add(const AVPacket& packet)
    {
        if (index_.packets.empty())
            index_.firstBytes.assign(packet.data, packet.data + std::min(packet.size, kFirstBytes));
        index_.packets.push_back({packet.pos, packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts, packet.size,
                                  (packet.flags & AV_PKT_FLAG_KEY) != 0});
        if (index_.isVideo()) {
            storedTimes_.push_back(packet.pts);
            codedOrder_.push_back(order_.add(packet));
        }
    }

    IndexedStream finish() &&
    {
        index_.displayPositions =
            ranksOf(std::ranges::count(storedTimes_, AV_NOPTS_VALUE) == 0 ? storedTimes_ : codedOrder_);
        return std::move(index_);
    }

private:
    IndexedStream index_;
    PictureOrder order_;
    std::vector<int64_t> storedTimes_;
    std::vector<int64_t> codedOrder_;
};

bool isMedia(const AVStream& stream)
{
    const AVMediaType type = stream.codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) &&
           !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

} // namespace

Demuxer openDemuxer(const std::string& path)
{
    // Only a file is read: a pipe would keep the opening waiting for its writer, and could not be read again. So the
    // file is opened without waiting, and libav opens what was opened.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (file >= 0)
            close(file);
        return Demuxer(nullptr);
    }
    AVDictionary* options = nullptr;
    AVFormatContext* demuxer = avformat_alloc_context();
    // Reading a whole file to index it takes a while: a cancel ends it.
    if (demuxer)
        demuxer->interrupt_callback = {.callback = [](void*) { return wasInterrupted() ? 1 : 0; }, .opaque = nullptr};
    if (demuxer && av_dict_set(&options, "format_whitelist", "matroska,avi,mxf", 0) >= 0)
        avformat_open_input(&demuxer, ("file:/proc/self/fd/" + std::to_string(file)).c_str(), nullptr, &options);
    else
        avformat_free_context(std::exchange(demuxer, nullptr));
    av_dict_free(&options);
    close(file);
    return Demuxer(demuxer);
}

std::vector<std::shared_ptr<const IndexedStream>> indexFile(const std::string& path)
{
    const Demuxer file = openDemuxer(path);
    const AvPtr<AVPacket> packet(av_packet_alloc());
    if (!file || !packet || avformat_find_stream_info(file.get(), nullptr) < 0)
        return {};

    std::map<int, StreamIndexer> indexers;
    for (AVStream* stream : std::span(file->streams, file->nb_streams)) {
        if (isMedia(*stream))
            indexers.try_emplace(stream->index, *file, *stream, path);
    }
    for (; av_read_frame(file.get(), packet.get()) == 0; av_packet_unref(packet.get())) {
        if (const auto indexer = indexers.find(packet->stream_index); indexer != indexers.end() && packet->size > 0)
            indexer->second.add(*packet);
    }

    std::vector<std::shared_ptr<const IndexedStream>> streams;
    for (auto& [number, indexer] : indexers) {
        if (auto stream = std::make_shared<IndexedStream>(std::move(indexer).finish()); !stream->packets.empty())
            streams.push_back(std::move(stream));
    }
    return streams;
}

} // namespace Tollerwyn::Host
