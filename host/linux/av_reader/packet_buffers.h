#pragma once

#include "host/linux/libav_decoder.h"
#include "morvelt/implements.h"
#include "morvelt/plugin_formats.h"

namespace Tollerwyn::Host {

/// Lends the module a packet's own bytes.
class PacketBuffers final : public Implements<Video::IBufferList> {
public:
    /// The offset lies within the packet.
    explicit PacketBuffers(AvPtr<AVPacket> packet, uint64_t offset = 0)
        : packet_(std::move(packet)), bytes_{packet_->data + offset, packet_->size - offset}
    {}

    Result lockBuffers(const Video::MemoryBlock** buffers, uint64_t* count) override
    {
        *buffers = &bytes_;
        *count = 1;
        return Result::Ok;
    }

    void unlockBuffers() override {}

private:
    const AvPtr<AVPacket> packet_;
    const Video::MemoryBlock bytes_;
};

} // namespace Tollerwyn::Host
