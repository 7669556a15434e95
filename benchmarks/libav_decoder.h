/*
 * Decodes the H.264 video in stream 0 of a file up to a wanted frame. The constructor opens the
 * file and the decoder; decode() can then be called repeatedly, as each call seeks and flushes
 * before it reads.
 */
#pragma once

#include "platform/linux/standins/media_foundation/libav.h"

#include <filesystem>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Tollerwyn::Bench {

/// libavformat and libavcodec on their own, with as many threads as the module's transform has: the yardstick of
/// decoding an H.264 file.
class LibavDecoder {
public:
    LibavDecoder(const std::filesystem::path& path, AVRational frameRate) : frameRate_(frameRate)
    {
        if (avformat_open_input(&file_, path.c_str(), nullptr, nullptr) != 0)
            throw std::runtime_error("cannot open the clip");
        // Brings the parameter sets that an MP4 keeps outside its packets. This and the thread
        // count must be in place before the decoder opens.
        avcodec_parameters_to_context(decoder_.get(), file_->streams[0]->codecpar);
        decoder_->thread_count = Platform::StandIn::videoDecoderThreads();
        if (avcodec_open2(decoder_.get(), decoder_->codec, nullptr) != 0)
            throw std::runtime_error("cannot open the decoder");
    }
    LibavDecoder(const LibavDecoder&) = delete;
    LibavDecoder& operator=(const LibavDecoder&) = delete;
    ~LibavDecoder() { avformat_close_input(&file_); }

    /// Seeks to the key frame before `first`, and decodes until `last` comes out.
    void decode(int first, int last)
    {
        av_seek_frame(file_, 0, timeOf(first), AVSEEK_FLAG_BACKWARD);
        // Drops the frames left from the last call, and lets a decoder that was drained take
        // packets again.
        avcodec_flush_buffers(decoder_.get());
        // The time is read only once a frame has come out; frames before `last` are dropped.
        for (int status;
             (status = avcodec_receive_frame(decoder_.get(), frame_.get())) != 0 || frame_->pts < timeOf(last);) {
            if (status == AVERROR_EOF)
                throw std::runtime_error("the clip ends early");
            if (status != 0) {
                // A null packet at the end of the file drains the decoder, which may still hold
                // delayed frames.
                avcodec_send_packet(decoder_.get(), av_read_frame(file_, packet_.get()) == 0 ? packet_.get() : nullptr);
                av_packet_unref(packet_.get());
            }
        }
    }

private:
    // Frame 30 at 30 frames per second, in a time base of 1/15360, is 15360. This takes the clip
    // to start at 0.
    int64_t timeOf(int index) const { return av_rescale_q(index, av_inv_q(frameRate_), file_->streams[0]->time_base); }

    const AVRational frameRate_;
    AVFormatContext* file_ = nullptr;
    Platform::StandIn::AvPtr<AVCodecContext> decoder_{avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))};
    Platform::StandIn::AvPtr<AVPacket> packet_{av_packet_alloc()};
    Platform::StandIn::AvPtr<AVFrame> frame_{av_frame_alloc()};
};

} // namespace Tollerwyn::Bench
