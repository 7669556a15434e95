#pragma once

#include "host/linux/libav_decoder.h"

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Tollerwyn::Host {

struct DemuxerDeleter {
    void operator()(AVFormatContext* demuxer) const { avformat_close_input(&demuxer); }
};
using Demuxer = std::unique_ptr<AVFormatContext, DemuxerDeleter>;

/// Null unless it is a local Matroska, AVI or MXF file: a playlist under such a name must not lead to other files.
Demuxer openDemuxer(const std::string& path);

/// What is known of a packet without reading it.
struct IndexedPacket {
    int64_t position; ///< In the file. Neighbours may share it.
    int64_t seekTime;
    int32_t size;
    bool isKeyFrame;
};

/// A video or sound stream of a file, with all its packets in decode order.
struct IndexedStream {
    std::string path;
    int number; ///< Among the demuxer's streams.
    std::shared_ptr<const AVCodecParameters> codec;
    AVRational frameRate;
    AVRational pixelAspect;
    double startSeconds = 0;
    std::vector<IndexedPacket> packets;
    /// Pictures only: each packet's place in display order, and how the first one begins.
    std::vector<int32_t> displayPositions;
    std::vector<uint8_t> firstBytes;

    bool isVideo() const { return codec->codec_type == AVMEDIA_TYPE_VIDEO; }
    std::span<const uint8_t> extraData() const
    {
        return {codec->extradata, static_cast<size_t>(codec->extradata_size)};
    }
};

/// Reads the whole file once, because none of these containers need list its packets. Empty streams are left out.
std::vector<std::shared_ptr<const IndexedStream>> indexFile(const std::string& path);

} // namespace Tollerwyn::Host
