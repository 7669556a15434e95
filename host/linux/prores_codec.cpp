/*
 * Decodes ProRes pictures with libavcodec and writes them into the caller's frame as packed 4:2:2,
 * either V210 or UYVY. A decode first turns one packet into the planar picture the object keeps,
 * then locks the frame and, row by row, interleaves the planes into 10-bit samples and packs
 * those. It fails unless initialize has opened a context; end drops that context.
 */
#include "host/linux/prores_codec.h"

#include "host/linux/libav_decoder.h"
#include "morvelt/implements.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace Tollerwyn::Host {

using namespace Video;

namespace {

constexpr int kBitDepth = 10;
/// V210 stores six pixels in four words, and rows in blocks of 48 pixels.
constexpr int kV210GroupPixels = 6;
constexpr int kV210BlockPixels = 48;
constexpr int kV210BlockBytes = 128;

/// One row as Cb Y Cr Y. Its last pixel is repeated until `samples` is full.
void interleaveRow(const AVFrame& picture, int y, std::vector<uint16_t>& samples)
{
    // linesize counts bytes, so the row is found before the cast to 16-bit samples.
    const auto row = [&](int plane) {
        return reinterpret_cast<const uint16_t*>(picture.data[plane] + ptrdiff_t{y} * picture.linesize[plane]);
    };
    const uint16_t *luma = row(0), *cb = row(1), *cr = row(2);
    // With 4:2:2 the shift is 1 and both pixels of a pair find the same chroma sample, so
    // averaging leaves it unchanged. With 4:4:4 it is 0 and two neighbours are averaged: 100 and
    // 103 give 102.
    const int shift = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format))->log2_chroma_w;
    const int last = picture.width - 1;
    uint16_t* out = samples.data();
    for (int x = 0; x < std::ssize(samples) / 2; x += 2) {
        const int left = std::min(x, last);
        const int right = std::min(x + 1, last);
        *out++ = static_cast<uint16_t>((cb[left >> shift] + cb[right >> shift] + 1) / 2);
        *out++ = luma[left];
        *out++ = static_cast<uint16_t>((cr[left >> shift] + cr[right >> shift] + 1) / 2);
        *out++ = luma[right];
    }
}

// Rounds 10 bits to 8: 514 becomes 129, while 1023 would round to 256 and is held at 255.
void packUyvy(const std::vector<uint16_t>& samples, uint8_t* row)
{
    std::ranges::transform(samples, row,
                           [](int sample) { return static_cast<uint8_t>(std::min((sample + 2) >> 2, 255)); });
}

// Three samples go into each word, the first in the lowest bits. The count must be a multiple of
// three, and a sample wider than 10 bits would spill into its neighbour.
void packV210(const std::vector<uint16_t>& samples, uint8_t* row)
{
    for (size_t i = 0; i < samples.size(); i += 3, row += sizeof(uint32_t)) {
        const uint32_t word = samples[i] | samples[i + 1] << kBitDepth | samples[i + 2] << 2 * kBitDepth;
        std::memcpy(row, &word, sizeof word);
    }
}

class AppleProResCodec final : public Implements<IHostProResCodec> {
public:
    int32_t rowBytes(uint32_t width, PixelFormat format, uint32_t) override
    {
        const auto pixels = static_cast<int32_t>(width);
        if (width == 0 || width > UINT16_MAX)
            return -1;
        // Whole blocks: 1280 pixels need 27 of them, 3456 bytes.
        if (format == PixelFormat::V210)
            return (pixels + kV210BlockPixels - 1) / kV210BlockPixels * kV210BlockBytes;
        return format == PixelFormat::Uyvy ? (pixels + 1) / 2 * 4 : -1;
    }

    int32_t initialize(uint32_t, uint32_t) override
    {
        // The tag only chooses the depth, and serves every profile.
        context_ = openLibavDecoder(AV_CODEC_ID_PRORES, MKTAG('a', 'p', 'c', 'h'));
        // The picture was allocated with the object; a failure of that shows here.
        return context_ && picture_ ? 0 : -1;
    }

    int32_t decode(const uint8_t* source, uint32_t size, IVideoFrame* frame, uint32_t, uint32_t) override
    {
        // Success is 1 here, but 0 in initialize.
        return guarded(false, [&] { return frame && decodePicture(source, size) && writePicture(*frame); }) ? 1 : 0;
    }

    void end() override { context_.reset(); }

private:
    bool decodePicture(const uint8_t* source, uint32_t size)
    {
        const MemoryBlock bytes{const_cast<uint8_t*>(source), size};
        const AvPtr<AVPacket> packet = makePacket({&bytes, 1});
        // One packet must yield its picture at once. Damaged pictures are refused, as are depths
        // other than the 10 bits that the packers expect.
        return context_ && packet && avcodec_send_packet(context_.get(), packet.get()) == 0 &&
               avcodec_receive_frame(context_.get(), picture_.get()) == 0 && picture_->decode_error_flags == 0 &&
               av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture_->format))->comp[0].depth == kBitDepth;
    }

    bool writePicture(IVideoFrame& frame)
    {
        PixelRow layout{};
        Size size;
        FrameAccess access{};
        if (frame.getFormat(&layout, &size, &access) != Result::Ok || size != Size{picture_->width, picture_->height} ||
            (layout != PixelRow::V210 && layout != PixelRow::Uyvy))
            return false;
        const bool isV210 = layout == PixelRow::V210;
        const int group = isV210 ? kV210GroupPixels : 2;
        // Rounded up to whole groups, two samples a pixel: 1280 pixels in V210 give 2568.
        // Allocated before the lock, so that a throw here cannot leave the frame locked.
        std::vector<uint16_t> samples(static_cast<size_t>((size.width + group - 1) / group) * group * 2);

        FramePlanes planes;
        if (frame.lock(&planes, true) != Result::Ok)
            return false;
        const FramePlane& plane = planes.planes[0];
        // The row length is known only once locked. Rows that are too short skip the loop but
        // still reach the unlock.
        const bool fits = std::cmp_greater_equal(
            plane.rowBytes, rowBytes(size.width, isV210 ? PixelFormat::V210 : PixelFormat::Uyvy, 0));
        for (int y = 0; fits && y < size.height; ++y) {
            interleaveRow(*picture_, y, samples);
            (isV210 ? packV210 : packUyvy)(samples, plane.data + y * plane.rowBytes);
        }
        frame.unlock();
        return fits;
    }

    AvPtr<AVCodecContext> context_;
    // Reused by each decode; avcodec_receive_frame releases the previous contents first.
    AvPtr<AVFrame> picture_{av_frame_alloc()};
};

} // namespace

IPtr<IHostProResCodec> createProResCodec()
{
    return makeObject<AppleProResCodec>();
}

} // namespace Tollerwyn::Host
