#include "host/linux/av_reader/packet_source.h"

#include <utility>

namespace Tollerwyn::Host {

AvPtr<AVPacket> PacketSource::read(int64_t index)
{
    // Reading past that many packets is cheaper than a seek.
    constexpr int64_t kNear = 4;
    if (index < 0 || index >= std::ssize(stream_->packets))
        return nullptr;
    std::lock_guard lock(mutex_);
    AvPtr<AVPacket> packet;
    if (next_ && *next_ <= index && (index - *next_ <= kNear || seekPointFor(index) <= *next_))
        packet = readOnTo(index);
    // A seek may land late. Each attempt aims further back, and the last one starts at the top of the file.
    for (int64_t distance = 0; !packet && distance < index; distance = 4 * distance + 1) {
        if (seekTo(seekPointFor(index - distance)))
            packet = readOnTo(index);
    }
    if (!packet && reopen())
        packet = readOnTo(index);
    return packet && !(packet->flags & AV_PKT_FLAG_CORRUPT) ? std::move(packet) : nullptr;
}

int64_t PacketSource::seekPointFor(int64_t index) const
{
    while (index > 0 && !stream_->packets[index].isKeyFrame)
        --index;
    return index;
}

bool PacketSource::reopen()
{
    demuxer_ = openDemuxer(stream_->path);
    next_ = demuxer_ ? std::optional(0) : std::nullopt;
    return demuxer_ != nullptr;
}

bool PacketSource::seekTo(int64_t index)
{
    const int64_t time = stream_->packets[index].seekTime;
    if (!demuxer_ && !reopen())
        return false;
    next_.reset();
    return time != AV_NOPTS_VALUE && std::cmp_less(stream_->number, demuxer_->nb_streams) &&
           av_seek_frame(demuxer_.get(), stream_->number, time, AVSEEK_FLAG_BACKWARD) >= 0;
}

/// Null if the demuxer is past that packet, or has left the course that was indexed.
AvPtr<AVPacket> PacketSource::readOnTo(int64_t index)
{
    const std::vector<IndexedPacket>& packets = stream_->packets;
    while (AvPtr<AVPacket> packet = nextPacket()) {
        const auto isBefore = [&](const IndexedPacket& other) { return other.position < packet->pos; };
        const int64_t found =
            next_ ? *next_ : std::partition_point(packets.begin(), packets.end(), isBefore) - packets.begin();
        if (found > index || packets[found].position != packet->pos || packets[found].size != packet->size ||
            (!next_ && packet->pos < 0))
            break;
        next_ = found + 1;
        if (found == index)
            return packet;
    }
    next_.reset();
    return nullptr;
}

AvPtr<AVPacket> PacketSource::nextPacket()
{
    AvPtr<AVPacket> packet(av_packet_alloc());
    for (; packet && av_read_frame(demuxer_.get(), packet.get()) == 0; av_packet_unref(packet.get())) {
        if (packet->stream_index == stream_->number && packet->size > 0)
            return packet;
    }
    return nullptr;
}

} // namespace Tollerwyn::Host
