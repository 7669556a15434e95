#pragma once

#include "platform/linux/standins/media_foundation/libav_bridge.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace Tollerwyn::Platform::StandIn {

/// Turns the samples of one of the sink writer's streams into packets of its file. Errors are libav's codes.
class SinkTrack {
public:
    /// Adds a track to the file, which must outlive it: H.264 that is stored as it comes, or AAC that is encoded from
    /// integer PCM. Null for any other type.
    static std::unique_ptr<SinkTrack> create(AVFormatContext& file, IMFMediaType* stored);

    virtual ~SinkTrack() = default;

    virtual bool setInputType(IMFMediaType* input) = 0;
    /// The packet has the sample's bytes and times.
    virtual int write(IMFSample& sample, AVPacket& packet) = 0;
    /// Writes what it still holds.
    virtual int flush() { return 0; }

protected:
    SinkTrack(AVFormatContext& file, AVStream& stream) : file_(file), stream_(stream) {}

    int store(AVPacket& packet, AVRational timeBase);

private:
    AVFormatContext& file_;
    AVStream& stream_;
};

} // namespace Tollerwyn::Platform::StandIn
