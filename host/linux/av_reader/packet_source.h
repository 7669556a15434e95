#pragma once

#include "host/linux/av_reader/file_index.h"

#include <mutex>
#include <optional>

namespace Tollerwyn::Host {

/// The packets of one stream by their index, through a demuxer of its own. Any thread may read.
class PacketSource {
public:
    explicit PacketSource(std::shared_ptr<const IndexedStream> stream) : stream_(std::move(stream)) {}

    /// Null outside the stream, and for a packet that is cut off or not the one that was indexed.
    AvPtr<AVPacket> read(int64_t index);

private:
    int64_t seekPointFor(int64_t index) const;
    bool reopen();
    bool seekTo(int64_t index);
    AvPtr<AVPacket> readOnTo(int64_t index);
    AvPtr<AVPacket> nextPacket();

    const std::shared_ptr<const IndexedStream> stream_;
    std::mutex mutex_;
    Demuxer demuxer_;
    /// The index of the packet that comes next; not known after a seek, until a packet has told it.
    std::optional<int64_t> next_;
};

} // namespace Tollerwyn::Host
