/*
 * Decodes compressed video with libavcodec and turns the pictures into a pixel layout that the
 * module can show. The plugin looks the format up in a codec table, opens a context and gives it
 * to a handle. Samples pass through prepare and then decode into that context; fetch takes
 * pictures out, drops the unwanted ones and has swscale repack the others into frames from the
 * module's allocator. Calls on one handle share its state without a lock, so they must not
 * overlap.
 */
#include "host/linux/video_decoder.h"

#include "host/linux/libav_codecs.h"
#include "morvelt/implements.h"

#include <set>
#include <vector>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

namespace Tollerwyn::Host {

using namespace Video;

namespace {

/// A layout that the module can show, by its two names.
struct Layout {
    PixelRow row;
    AVPixelFormat format;
};

constexpr Layout kEightBit420{PixelRow::Nv12, AV_PIX_FMT_NV12};

// A source with halved chroma rows stays 4:2:0, and the others, 4:4:4 and RGB among them, become
// 4:2:2. Ten-bit 4:2:2 has log2_chroma_h 0 and depth 10, so it gets P216.
Layout closestLayout(const AVPixFmtDescriptor& source)
{
    const bool is420 = source.log2_chroma_h > 0;
    if (source.comp[0].depth > 8)
        return is420 ? Layout{PixelRow::P016, AV_PIX_FMT_P010LE} : Layout{PixelRow::P216, AV_PIX_FMT_P216LE};
    return is420 ? kEightBit420 : Layout{PixelRow::Planar422, AV_PIX_FMT_YUV422P};
}

/// The scaler would squeeze the range of the formats that stand for JPEG's.
AVPixelFormat withoutRange(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUV420P : format;
}

/// Turns the four-byte lengths in front of a sample's units into start codes, which need no configuration record.
/// A sample that has start codes already does not add up, and is left alone. Only for a decoder without the record:
/// one with it reads the lengths that the record gives.
void useStartCodes(AVPacket& packet)
{
    // An HEVC unit has a header of two bytes, so a shorter length cannot be real. The start code
    // 00 00 00 01 reads as a length of 1 and ends the loop at offset 0.
    constexpr int64_t kLengthSize = 4, kUnitHeaderSize = 2;
    std::vector<uint8_t*> lengths;
    int64_t offset = 0;
    while (offset + kLengthSize <= packet.size && AV_RB32(packet.data + offset) >= kUnitHeaderSize) {
        lengths.push_back(packet.data + offset);
        offset += kLengthSize + AV_RB32(packet.data + offset);
    }
    // Units of 5 and 3 bytes move the offset from 0 to 9 to 16, the size of such a sample. Nothing
    // is written before this test.
    if (offset != packet.size)
        return;
    for (uint8_t* length : lengths)
        AV_WB32(length, 1);
}

class DecoderHandle final : public Implements<IVideoDecoderHandle> {
public:
    DecoderHandle(AvPtr<AVCodecContext> context, IFrameAllocator* allocator, const VideoFormatDescriptor& format,
                  uint32_t flags)
        : context_(std::move(context)), allocator_(allocator), format_(format), flags_(flags)
    {}

    // Prepares nothing and serves as a gate: NotImplemented is the answer for a sample that can be
    // decoded. The gate opens for a key frame, stays open once send has had a packet accepted, and
    // closes again on flush.
    Result prepare(IBufferList*, PluginSampleRecord* record, IBufferList**) override
    {
        const bool canDecode = hasKeyFrame_ || (record->flags & PluginSampleRecord::kKeyFrame);
        return canDecode ? Result::NotImplemented : PluginResult::kNeedsKeyFrame;
    }

    Result decode(IBufferList* sample, PluginSampleRecord* record) override
    {
        const MemoryBlock* runs = nullptr;
        uint64_t count = 0;
        if (sample->lockBuffers(&runs, &count) != Result::Ok)
            return Result::Failed;
        const AvPtr<AVPacket> packet = makePacket({runs, count});
        sample->unlockBuffers();
        return packet ? guarded(Result::Failed, [&] { return send(*packet, *record); }) : Result::Failed;
    }

    Result fetch(IVideoFrame** frame, PluginFrameRecord* record) override
    {
        int status = 0;
        // Each time noted as unwanted is used up by the picture that it drops. With 40 noted,
        // pictures at 40 and 80 make the loop run twice and leave the one at 80.
        do
            status = avcodec_receive_frame(context_.get(), picture_.get());
        while (status == 0 && unwanted_.erase(picture_->pts) > 0);
        if (status == AVERROR(EAGAIN))
            return PluginResult::kNoFrameReady;
        if (status == AVERROR_EOF)
            return PluginResult::kEndOfStream;
        record->presentationTime = picture_->pts;
        *frame = status == 0 ? makeFrame().take() : nullptr;
        av_frame_unref(picture_.get());
        return *frame ? Result::Ok : Result::Failed;
    }

    Result endOfStream(uint32_t) override
    {
        // A null packet starts the draining. A second one is answered with AVERROR_EOF, which is
        // no failure.
        const int status = avcodec_send_packet(context_.get(), nullptr);
        return status == 0 || status == AVERROR_EOF ? Result::Ok : Result::Failed;
    }

    Result flush(void*, uint32_t) override
    {
        avcodec_flush_buffers(context_.get());
        // The pictures for these times will not come out any more, and a mark left behind would
        // drop a later picture with the same time.
        unwanted_.clear();
        hasKeyFrame_ = false;
        return Result::Ok;
    }

private:
    Result send(AVPacket& packet, const PluginSampleRecord& record)
    {
        if (context_->codec_id == AV_CODEC_ID_HEVC && context_->extradata_size == 0)
            useStartCodes(packet);
        packet.pts = record.presentationTime;
        // Unwanted samples are decoded all the same, since other pictures may refer to them. If a
        // time is sent again as wanted, an old mark would make fetch drop its picture.
        if (record.flags & PluginSampleRecord::kFrameNotWanted)
            unwanted_.insert(packet.pts);
        else
            unwanted_.erase(packet.pts);
        const int status = avcodec_send_packet(context_.get(), &packet);
        hasKeyFrame_ = hasKeyFrame_ || status == 0;
        // The decoder takes no more until pictures have been fetched, and then the same sample has
        // to be sent again.
        if (status == AVERROR(EAGAIN))
            return PluginResult::kNotTaken;
        return status == 0 ? Result::Ok : Result::Failed;
    }

    IPtr<IVideoFrame> makeFrame()
    {
        constexpr uint32_t kRowAlignment = 64;
        const AVPixelFormat source = withoutRange(static_cast<AVPixelFormat>(picture_->format));
        const Layout layout =
            flags_ & IVideoDecoderPlugin::kEightBitFrames ? kEightBit420 : closestLayout(*av_pix_fmt_desc_get(source));
        // The module rounds the size of chroma planes down, and the scaler rounds it up.
        const Size size{FFALIGN(picture_->width, 2), FFALIGN(picture_->height, 2)};
        const FrameInfo info = describePicture();
        IPtr<IVideoFrame> frame;
        FramePlanes planes;
        // The order matters: no frame is allocated without a scaler, and the lock comes last, so a
        // failure here leaves no frame locked.
        if (!prepareScaler(source, layout.format, info.colorCodes) ||
            allocator_->allocateFrame(layout.row, &size, kRowAlignment, FrameAccess::ReadWrite, frame.put()) !=
                Result::Ok ||
            frame->setInfo(&info) != Result::Ok || frame->lock(&planes, true) != Result::Ok)
            return nullptr;
        uint8_t* data[4]{};
        int rowBytes[4]{};
        for (uint64_t i = 0; i < planes.count; ++i) {
            data[i] = planes.planes[i].data;
            rowBytes[i] = static_cast<int>(planes.planes[i].rowBytes);
        }
        const int rows =
            sws_scale(scaler_.get(), picture_->data, picture_->linesize, 0, picture_->height, data, rowBytes);
        frame->unlock();
        return rows == picture_->height ? frame : nullptr;
    }

    FrameInfo describePicture() const
    {
        // The picture's own size, not the even one of the frame: a picture 1919 wide lies in a
        // frame 1920 wide, and the last column stays outside the aperture.
        const Size size{picture_->width, picture_->height};
        FrameInfo info;
        // The stated aperture applies only to a picture of the coded size. If the format says
        // 1920x1088 and the decoder has already cropped to 1920x1080, the aperture is the whole
        // picture.
        info.cleanAperture =
            size == format_.codedSize && format_.cleanAperture.isInside(size) ? format_.cleanAperture : Rect::of(size);
        info.displaySize = format_.displaySize.isEmpty() ? size : format_.displaySize;
        info.colorCodes = withStatedColors(format_.colorCodes, picture_->color_primaries, picture_->color_trc,
                                           picture_->colorspace, picture_->color_range);
        return info;
    }

    /// It only repacks, unless the picture is RGB.
    bool prepareScaler(AVPixelFormat from, AVPixelFormat to, ColorCodes codes)
    {
        const SwsContext* before = scaler_.get();
        // sws_getCachedContext frees the old context itself if the parameters differ, so scaler_
        // must let go of it first.
        scaler_.reset(sws_getCachedContext(scaler_.release(), picture_->width, picture_->height, from, picture_->width,
                                           picture_->height, to, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (scaler_ && scaler_.get() != before && (av_pix_fmt_desc_get(from)->flags & AV_PIX_FMT_FLAG_RGB)) {
            constexpr int kUnity = 1 << 16;
            const int* matrix = sws_getCoefficients(static_cast<int>(codes.matrix));
            sws_setColorspaceDetails(scaler_.get(), matrix, 1, matrix, codes.isFullRange(), 0, kUnity, kUnity);
        }
        return scaler_ != nullptr;
    }

    const AvPtr<AVCodecContext> context_;
    const IPtr<IFrameAllocator> allocator_;
    const VideoFormatDescriptor format_;
    const uint32_t flags_;
    const AvPtr<AVFrame> picture_{av_frame_alloc()};
    AvPtr<SwsContext> scaler_;
    std::set<int64_t> unwanted_; ///< Presentation times.
    bool hasKeyFrame_ = false;
};

class VideoDecoderPlugin final : public Implements<IVideoDecoderPlugin> {
public:
    Result accept(IVideoFormat* format, IFrameAllocator*, void**, uint32_t) override
    {
        return okIf(codecOf(*format) != AV_CODEC_ID_NONE);
    }

    Result open(ICpuInfo*, IFrameAllocator* allocator, IVideoFormat* format, uint32_t flags,
                IVideoDecoderHandle** handle) override
    {
        // The other codecs have slices enough for all threads.
        const AVCodecID id = codecOf(*format);
        const MemoryBlock* buffers = nullptr;
        uint64_t count = 0;
        if (format->lockBuffers(&buffers, &count) != Result::Ok)
            return Result::Failed;
        // The span points into the locked buffers, so they stay locked until the first attempt to
        // open the decoder is over.
        const std::span<const uint8_t> record =
            id == AV_CODEC_ID_HEVC && count == 1 ? std::span(buffers->data, buffers->size) : std::span<uint8_t>();
        const int threads = id == AV_CODEC_ID_HEVC ? Platform::StandIn::videoDecoderThreads() : 0;
        auto context = openLibavDecoder(id, format->record()->code, threads, record);
        format->unlockBuffers();
        // A damaged record need not stop a stream whose samples carry their parameter sets.
        if (!context && !record.empty())
            context = openLibavDecoder(id, format->record()->code, threads);
        if (!context)
            return Result::Failed;
        return guarded(Result::OutOfMemory, [&] {
            *handle = makeObject<DecoderHandle>(std::move(context), allocator, *format->record(), flags).take();
            return Result::Ok;
        });
    }

private:
    static AVCodecID codecOf(IVideoFormat& format)
    {
        // A format can be in the table and still be refused, if its entry is not marked for the
        // host.
        const auto* codec = std::ranges::find(kLibavVideoCodecs, format.record()->formatId, &LibavVideoCodec::formatId);
        return codec != std::end(kLibavVideoCodecs) && codec->isDecodedByHost ? codec->id : AV_CODEC_ID_NONE;
    }
};

} // namespace

IPtr<IVideoDecoderPlugin> createVideoDecoderPlugin()
{
    return makeObject<VideoDecoderPlugin>();
}

} // namespace Tollerwyn::Host
