#pragma once

#include "morvelt/memory_block.h"
#include "platform/linux/standins/media_foundation/libav.h"

#include <span>

namespace Tollerwyn::Host {

using Platform::StandIn::AvPtr;

/// A silent decoder of libavcodec; null if it cannot be opened. It holds no picture back but to reorder, unless it is
/// given frame threads. `configuration` is the codec's record from the file, if it has one.
AvPtr<AVCodecContext> openLibavDecoder(AVCodecID id, uint32_t codecTag = 0, int frameThreads = 0,
                                       std::span<const uint8_t> configuration = {});

/// The runs, joined and with the padding that the decoders read. Null if they are empty, which would end the stream.
AvPtr<AVPacket> makePacket(std::span<const Video::MemoryBlock> runs);

} // namespace Tollerwyn::Host
