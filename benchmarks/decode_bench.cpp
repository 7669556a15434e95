#include "benchmarks/harness.h"
#include "platform/linux/standins/media_foundation/libav.h"
#include "tests/support/clips.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/opened_clip.h"

#include <random>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Tollerwyn::Bench {
namespace {

using Platform::StandIn::AvPtr;

constexpr int kFrames = 1000;
constexpr int kDistinctFrames = 100;

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

std::filesystem::path longClip()
{
    return Test::makeLongHdClip(kFrames / kDistinctFrames);
}

/// The module's way to a frame.
struct AccessStream {
    Test::MediaServices services;
    Test::OpenedClip clip{longClip()};

    void decode(int index)
    {
        require(Test::frameNumberOf(clip.frame(index).get()) == index % kDistinctFrames, "wrong or missing frame");
    }
    void play()
    {
        for (int index = 0; index < kFrames; ++index)
            decode(index);
    }
};

/// libavformat and libavcodec on their own, with as many threads as the module's transform has.
class Libav {
public:
    Libav()
    {
        require(avformat_open_input(&file_, longClip().c_str(), nullptr, nullptr) == 0, "cannot open the clip");
        avcodec_parameters_to_context(decoder_.get(), file_->streams[0]->codecpar);
        decoder_->thread_count = Platform::StandIn::videoDecoderThreads();
        require(avcodec_open2(decoder_.get(), decoder_->codec, nullptr) == 0, "cannot open the decoder");
    }
    Libav(const Libav&) = delete;
    Libav& operator=(const Libav&) = delete;
    ~Libav() { avformat_close_input(&file_); }

    /// Seeks to the key frame before `first`, and decodes until `last` comes out.
    void decode(int first, int last)
    {
        av_seek_frame(file_, 0, timeOf(first), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder_.get());
        for (int status;
             (status = avcodec_receive_frame(decoder_.get(), frame_.get())) != 0 || frame_->pts < timeOf(last);) {
            require(status != AVERROR_EOF, "the clip ends early");
            if (status != 0) {
                avcodec_send_packet(decoder_.get(), av_read_frame(file_, packet_.get()) == 0 ? packet_.get() : nullptr);
                av_packet_unref(packet_.get());
            }
        }
    }

private:
    int64_t timeOf(int index) const { return av_rescale_q(index, {1, 25}, file_->streams[0]->time_base); }

    AVFormatContext* file_ = nullptr;
    AvPtr<AVCodecContext> decoder_{avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))};
    AvPtr<AVPacket> packet_{av_packet_alloc()};
    AvPtr<AVFrame> frame_{av_frame_alloc()};
};

template <class Jump>
void jumpAround(Jump jump)
{
    std::mt19937 random(1);
    for (int i = 0; i < 20; ++i)
        jump(static_cast<int>(random() % kFrames));
}

const bool registered = [] {
    compare("decode/h264-1080p/straight", "libavcodec", atLeast(0.85), [] {
        const auto ours = std::make_shared<AccessStream>();
        const auto theirs = std::make_shared<Libav>();
        return Contest{[=] { ours->play(); }, [=] { theirs->decode(0, kFrames - 1); }};
    });
    compare("decode/h264-1080p/jump", "libavformat", atMost(1.2), [] {
        const auto ours = std::make_shared<AccessStream>();
        const auto theirs = std::make_shared<Libav>();
        return Contest{[=] { jumpAround([&](int index) { ours->decode(index); }); },
                       [=] { jumpAround([&](int index) { theirs->decode(index, index); }); }};
    });
    measure("decode/h264-1080p/memory", [](Report& report) {
        AccessStream stream;
        stream.play();
        const double afterOnePass = residentMegabytes();
        jumpAround([&](int index) { stream.decode(index); });
        stream.play();
        stream.play();
        report.add("growth", atMost(1.1), residentMegabytes(), afterOnePass, "MB", "after the first pass");
    });
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
