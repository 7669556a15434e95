#include "platform/linux/standins/media_foundation/decoder_transform.h"
#include "platform/linux/standins/media_foundation/transform_classes.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <emmintrin.h>

#include <algorithm>

namespace Tollerwyn::Platform::StandIn {

namespace {

struct VideoCodec {
    GUID input;
    AVCodecID id;
    GUID output;
    AVPixelFormat layout;
};

constexpr VideoCodec kCodecs[] = {
    {MFVideoFormat_H264, AV_CODEC_ID_H264, MFVideoFormat_NV12, AV_PIX_FMT_NV12},
    {MFVideoFormat_MP4V, AV_CODEC_ID_MPEG4, MFVideoFormat_NV12, AV_PIX_FMT_NV12},
    {MFVideoFormat_H263, AV_CODEC_ID_H263, MFVideoFormat_NV12, AV_PIX_FMT_NV12},
    {MFVideoFormat_MJPG, AV_CODEC_ID_MJPEG, MFVideoFormat_YUY2, AV_PIX_FMT_YUYV422},
};

/// Media Foundation's code for what libavcodec read from the stream, 0 ("unknown") where it has none.
template <class AvCode, size_t kCount>
UINT32 mfCodeOf(AvCode code, const std::pair<AvCode, UINT32> (&table)[kCount])
{
    for (const auto& [av, mf] : table) {
        if (av == code)
            return mf;
    }
    return 0;
}

/// The colours of the stream, as Media Foundation's enumerations number them.
struct Colors {
    UINT32 primaries = 0;
    UINT32 transfer = 0;
    UINT32 matrix = 0;
    UINT32 range = 0;

    static Colors of(const AVFrame& frame, bool convertedToVideoRange)
    {
        constexpr std::pair<AVColorPrimaries, UINT32> kPrimaries[] = {
            {AVCOL_PRI_BT709, 2},     {AVCOL_PRI_BT470M, 3}, {AVCOL_PRI_BT470BG, 4},   {AVCOL_PRI_SMPTE170M, 5},
            {AVCOL_PRI_SMPTE240M, 6}, {AVCOL_PRI_BT2020, 9}, {AVCOL_PRI_SMPTE428, 10}, {AVCOL_PRI_SMPTE431, 11}};
        constexpr std::pair<AVColorTransferCharacteristic, UINT32> kTransfers[] = {
            {AVCOL_TRC_BT709, 5},        {AVCOL_TRC_GAMMA22, 4},      {AVCOL_TRC_GAMMA28, 8},
            {AVCOL_TRC_SMPTE170M, 5},    {AVCOL_TRC_SMPTE240M, 6},    {AVCOL_TRC_LINEAR, 1},
            {AVCOL_TRC_IEC61966_2_1, 7}, {AVCOL_TRC_BT2020_10, 13},   {AVCOL_TRC_BT2020_12, 13},
            {AVCOL_TRC_SMPTE2084, 15},   {AVCOL_TRC_ARIB_STD_B67, 16}};
        constexpr std::pair<AVColorSpace, UINT32> kMatrices[] = {{AVCOL_SPC_BT709, 1},
                                                                 {AVCOL_SPC_BT470BG, 2},
                                                                 {AVCOL_SPC_SMPTE170M, 2},
                                                                 {AVCOL_SPC_SMPTE240M, 3},
                                                                 {AVCOL_SPC_BT2020_NCL, 4}};
        constexpr UINT32 kFullRange = 1;
        constexpr UINT32 kVideoRange = 2;
        const bool isFull = frame.color_range == AVCOL_RANGE_JPEG && !convertedToVideoRange;
        const bool isVideo = frame.color_range == AVCOL_RANGE_MPEG || convertedToVideoRange;
        return {mfCodeOf(frame.color_primaries, kPrimaries), mfCodeOf(frame.color_trc, kTransfers),
                mfCodeOf(frame.colorspace, kMatrices),
                isFull    ? kFullRange
                : isVideo ? kVideoRange
                          : 0};
    }

    /// Only what is known goes into the type.
    void describe(IMFMediaType& type) const
    {
        const std::pair<REFGUID, UINT32> keys[] = {{MF_MT_VIDEO_PRIMARIES, primaries},
                                                   {MF_MT_TRANSFER_FUNCTION, transfer},
                                                   {MF_MT_YUV_MATRIX, matrix},
                                                   {MF_MT_VIDEO_NOMINAL_RANGE, range}};
        for (const auto& [key, value] : keys) {
            if (value != 0)
                type.SetUINT32(key, value);
        }
    }

    friend bool operator==(const Colors&, const Colors&) = default;
};

/// The size of an output buffer's picture, the part of it that is not padding, and its colours.
struct Geometry {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int shownWidth = 0;
    int shownHeight = 0;
    Colors colors;

    static Geometry of(const AVFrame& frame, bool convertedToVideoRange)
    {
        return {frame.width + frame.width % 2,
                frame.height + frame.height % 2,
                static_cast<int>(frame.crop_left),
                static_cast<int>(frame.crop_top),
                frame.width - static_cast<int>(frame.crop_left + frame.crop_right),
                frame.height - static_cast<int>(frame.crop_top + frame.crop_bottom),
                Colors::of(frame, convertedToVideoRange)};
    }

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// The decoder's threads get no new packet while a picture is copied, so the copy has to be quick. Its target is not in
// the cache, and streaming stores spare reading it in. Others see them only after a fence.

/// How much of a row takes streaming stores: nothing unless it is aligned.
ptrdiff_t streamedBytes(const uint8_t* row, ptrdiff_t width)
{
    return reinterpret_cast<uintptr_t>(row) % sizeof(__m128i) == 0 ? width - width % sizeof(__m128i) : 0;
}

void copyRow(const uint8_t* source, uint8_t* target, ptrdiff_t width)
{
    const ptrdiff_t streamed = streamedBytes(target, width);
    for (ptrdiff_t x = 0; x < streamed; x += sizeof(__m128i))
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
    std::copy(source + streamed, source + width, target + streamed);
}

void interleaveRows(const uint8_t* cb, const uint8_t* cr, uint8_t* target, ptrdiff_t width)
{
    const ptrdiff_t streamed = streamedBytes(target, width);
    for (ptrdiff_t x = 0; x < streamed; x += sizeof(__m128i))
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + x),
                         _mm_unpacklo_epi8(_mm_loadu_si64(cb + x / 2), _mm_loadu_si64(cr + x / 2)));
    for (ptrdiff_t x = streamed; x < width; x += 2) {
        target[x] = cb[x / 2];
        target[x + 1] = cr[x / 2];
    }
}

class VideoDecoder final : public DecoderTransform {
public:
    explicit VideoDecoder(const VideoCodec& codec)
        : DecoderTransform(codec.id, {MFMediaType_Video, codec.input}, {codec.output}), codec_(codec)
    {}

private:
    bool configure(IMFMediaType& input, std::vector<uint8_t>&, AVCodecContext& decoder) override
    {
        UINT32 width = 0;
        UINT32 height = 0;
        MFGetAttributeSize(&input, MF_MT_FRAME_SIZE, &width, &height);
        if (av_image_check_size(width, height, AV_LOG_TRACE, nullptr) < 0)
            return false;
        geometry_ = {};
        geometry_.width = geometry_.shownWidth = static_cast<int>(width);
        geometry_.height = geometry_.shownHeight = static_cast<int>(height);
        if (codec_.id != AV_CODEC_ID_H264) {
            decoder.width = geometry_.shownWidth;
            decoder.height = geometry_.shownHeight;
        }
        decoder.thread_count = videoDecoderThreads();
        // Windows delivers whole macroblocks too, such as 1088 rows for 1080.
        decoder.apply_cropping = 0;
        return true;
    }

    void describeOutput(IMFMediaType& type, REFGUID) const override
    {
        MFSetAttributeSize(&type, MF_MT_FRAME_SIZE, static_cast<UINT32>(geometry_.width),
                           static_cast<UINT32>(geometry_.height));
        const MFVideoArea shown{{0, static_cast<short>(geometry_.left)},
                                {0, static_cast<short>(geometry_.top)},
                                {geometry_.shownWidth, geometry_.shownHeight}};
        type.SetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<const UINT8*>(&shown), sizeof shown);
        geometry_.colors.describe(type);
    }

    DWORD outputBufferSize() const override
    {
        return static_cast<DWORD>(
            std::max(0, av_image_get_buffer_size(codec_.layout, geometry_.width, geometry_.height, 1)));
    }

    bool adoptFormat(const AVFrame& frame) override
    {
        // JPEG comes out in video range, whatever the picture's own.
        const Geometry previous = std::exchange(geometry_, Geometry::of(frame, codec_.id == AV_CODEC_ID_MJPEG));
        return previous != geometry_;
    }

    size_t write(const AVFrame& frame, std::span<uint8_t> target) override
    {
        const size_t size = outputBufferSize();
        uint8_t* planes[4];
        int rowBytes[4];
        if (av_image_fill_arrays(planes, rowBytes, target.data(), codec_.layout, geometry_.width, geometry_.height, 1) <
            0)
            return 0;
        const auto layout = static_cast<AVPixelFormat>(frame.format);
        if (codec_.layout == AV_PIX_FMT_NV12 && (layout == AV_PIX_FMT_YUV420P || layout == AV_PIX_FMT_YUVJ420P)) {
            writeNv12(frame, planes);
            return size;
        }
        return convert(frame, planes, rowBytes) ? size : 0;
    }

    /// The usual case: no value changes, whatever the range.
    void writeNv12(const AVFrame& frame, uint8_t* const planes[]) const
    {
        const ptrdiff_t width = geometry_.width;
        for (ptrdiff_t y = 0; y < geometry_.height; ++y)
            copyRow(frame.data[0] + std::min<ptrdiff_t>(y, frame.height - 1) * frame.linesize[0], planes[0] + y * width,
                    width);
        for (ptrdiff_t y = 0; y < geometry_.height / 2; ++y)
            interleaveRows(frame.data[1] + y * frame.linesize[1], frame.data[2] + y * frame.linesize[2],
                           planes[1] + y * width, width);
        _mm_sfence();
    }

    /// JPEG comes out in video range. The library's vector code writes past the end of a row, so it gets a picture of
    /// its own.
    bool convert(const AVFrame& frame, uint8_t* planes[], int rowBytes[])
    {
        if (!converted_ || converted_->width != geometry_.width || converted_->height != geometry_.height) {
            converted_.reset(av_frame_alloc());
            if (!converted_)
                return false;
            converted_->format = codec_.layout;
            converted_->width = geometry_.width;
            converted_->height = geometry_.height;
        }
        const auto [layout, isFullRange] = withoutRange(static_cast<AVPixelFormat>(frame.format));
        if (!scaler_ || scalerKey_ != std::tuple(frame.width, frame.height, frame.format)) {
            scaler_.reset(makeScaler(frame, layout, isFullRange && codec_.id == AV_CODEC_ID_MJPEG));
            scalerKey_ = {frame.width, frame.height, frame.format};
        }
        if (!scaler_ || sws_scale_frame(scaler_.get(), converted_.get(), &frame) < 0)
            return false;
        av_image_copy(planes, rowBytes, const_cast<const uint8_t**>(converted_->data), converted_->linesize,
                      codec_.layout, geometry_.width, geometry_.height);
        return true;
    }

    SwsContext* makeScaler(const AVFrame& frame, AVPixelFormat layout, bool fromFullRange) const
    {
        AvPtr<SwsContext> scaler(sws_alloc_context());
        if (!scaler)
            return nullptr;
        const std::pair<const char*, int> options[] = {{"srcw", frame.width},         {"srch", frame.height},
                                                       {"src_format", layout},        {"src_range", fromFullRange},
                                                       {"dstw", geometry_.width},     {"dsth", geometry_.height},
                                                       {"dst_format", codec_.layout}, {"sws_flags", SWS_POINT}};
        for (const auto& [name, value] : options)
            av_opt_set_int(scaler.get(), name, value, 0);
        return sws_init_context(scaler.get(), nullptr, nullptr) < 0 ? nullptr : scaler.release();
    }

    /// The scaler prints a warning for each layout whose name implies the full range.
    static std::pair<AVPixelFormat, bool> withoutRange(AVPixelFormat layout)
    {
        constexpr std::pair<AVPixelFormat, AVPixelFormat> kTwins[] = {{AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P},
                                                                      {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
                                                                      {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
                                                                      {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
                                                                      {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}};
        for (const auto& [full, plain] : kTwins) {
            if (layout == full)
                return {plain, true};
        }
        return {layout, false};
    }

    const VideoCodec& codec_;
    Geometry geometry_;
    AvPtr<SwsContext> scaler_;
    std::tuple<int, int, int> scalerKey_;
    AvPtr<AVFrame> converted_;
};

} // namespace

std::vector<TransformClass> videoDecoderClasses()
{
    std::vector<TransformClass> classes;
    for (const VideoCodec& codec : kCodecs) {
        classes.push_back({MFT_CATEGORY_VIDEO_DECODER,
                           {{MFMediaType_Video, codec.input}},
                           {{MFMediaType_Video, codec.output}},
                           [&codec] { return makeComObject<VideoDecoder>(codec); }});
    }
    return classes;
}

} // namespace Tollerwyn::Platform::StandIn
