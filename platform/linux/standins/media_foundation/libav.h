#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>
#include <thread>

namespace Tollerwyn::Platform::StandIn {

struct AvDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(SwrContext* context) const { swr_free(&context); }
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

/// Owns an object of the libav libraries.
template <class T>
using AvPtr = std::unique_ptr<T, AvDeleter>;

/// Each thread after the first holds back one picture. With up to five more for reordering, a decoder holds back ten
/// at most, which is all that the module keeps when it drains one.
inline int videoDecoderThreads()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 6);
}

} // namespace Tollerwyn::Platform::StandIn
