/*
 * Answers a stream with a still picture of a text message in place of decoded video.
 * createBuiltInTextDecoder does the costly work once: it picks a size, allocates an NV12 picture,
 * describes it in attributes and has the text drawn into it. The decoder it returns ignores what
 * the samples contain and uses only their timing. processSample stores a timing, and the next
 * fetchFrame takes it and hands out the shared picture with it.
 */
#include "engine/source/codecs/text_frame/built_in_text_decoder.h"

#include "base/string_object.h"
#include "base/text_conversion.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/pixel_format_table.h"
#include "engine/source/codecs/text_frame/text_box_layout.h"
#include "engine/source/frameworks/own_component.h"
#include "engine/source/frameworks/single_frame_decoder.h"
#include "engine/source/module/services/host_access.h"
#include "engine/source/output/gpu/gpu_frame_converter.h"
#include "engine/source/output/host_fonts.h"

namespace Tollerwyn::Video {
namespace {

using namespace MediaAttr;

constexpr PixelFormat kPixelFormat = PixelFormat::Nv12;
constexpr ColorCodes kColorCodes{ColorPrimaries::Bt709, ColorTransfer::Bt709, ColorMatrixCode::Bt709, ColorRange::Full};

class BuiltInTextDecoder final : public SingleFrameDecoder {
public:
    BuiltInTextDecoder(IPtr<IMediaAttributes> mediaInfo, IPtr<IVideoImage> picture)
        : SingleFrameDecoder(std::move(mediaInfo)), picture_(std::move(picture))
    {}

    DecoderStatus control(DecoderControl) override { return DecoderStatus::Unsupported; }
    bool canServe(const FrameTimeRecord& request) override { return holds(request); }
    Result lastInputTimes(FrameTimeRecord*, FrameTimeRecord*) override { return Result::False; }

    // Takes over the caller's reference, so the sample is released here once its timing has been
    // read. There is room for one timing: a second sample before fetchFrame replaces the first,
    // and a null sample leaves the stored timing as it was.
    DecoderStatus processSample(IMediaSample* ownedSample) override
    {
        if (const auto sample = adopt(ownedSample))
            pendingTiming_ = adopt(sample->getTiming());
        return DecoderStatus::Ok;
    }

    IMediaSample* fetchFrame(DecoderStatus* status) override
    {
        *status = DecoderStatus::NeedsInput;
        // Taking the timing out empties the slot, so one sample yields one picture. Without a
        // timing the status stays NeedsInput and the answer is null.
        const auto timing = std::exchange(pendingTiming_, nullptr);
        return timing ? handOut(timing.get(), picture_.get(), status) : nullptr;
    }

private:
    // Fully drawn before the decoder is made, and reused for each timing.
    const IPtr<IVideoImage> picture_;
    IPtr<ISampleTiming> pendingTiming_;
};

/// Draws a message in white.
class TextBoxRequest final : public IDrawRequest {
public:
    TextBoxRequest(TextLine box, IPtr<IHostSizedFont> font) : box_(std::move(box)), font_(std::move(font)) {}

    void draw(IHostDrawTarget& target, SizeF size, double /*scale*/) override
    {
        constexpr Argb kWhite = 0xFFFFFFFF;
        const RectF all{0, 0, size.width, size.height};
        target.setClip(&all);
        target.setFillColour(kWhite);
        target.setAntialiasing(true);
        // The layout counts in whole pixels, so fractions of the size are dropped. It must outlive
        // the loop, which walks a list that the layout owns.
        TextBoxLayout layout(font_.get(), {static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)});
        for (const TextLine& line : layout.layoutLeft(box_))
            target.drawText(line.text.c_str(), &line.rect, font_.get(), kWhite, line.alignment);
    }

private:
    const TextLine box_;
    const IPtr<IHostSizedFont> font_;
};

bool drawTextFrame(IHostGraphics& graphics, IVideoImage& frame, std::u16string message)
{
    const Size size = frame.size();
    // For 1920x1080 the box starts at x 30, y 360 and is 1860 wide and 90 high, which leaves 30
    // pixels free on either side. Four lines of 90 then end at 720, so the longest text fills just
    // the middle third.
    const RectF box{size.width / 64.0, size.height / 3.0, size.width * (31 / 32.0), size.height / 12.0};
    IHostFont* typeface = findFont(&graphics, false);
    // The font is made as high as one line of the box. Without a typeface it is null, and the
    // layout then leaves the message on one line.
    TextBoxRequest request({std::move(message), box}, adopt(typeface ? typeface->createSized(box.height, 0) : nullptr));

    // Held until the return expression is done, so the picture stays locked while its planes are
    // listed and written.
    const FrameLock lock(&frame);
    return lock &&
           GpuFrameConverter::create(&graphics, pixelFormatRowForCode(frame.pixelFormat()), size, frame.colorCodes())
               ->process(request, Graphics::makeMemPlaneList(frame, Graphics::PlaneAccess::Write));
}

IPtr<IMediaAttributes> writeBuiltInCodecInfo(Size size)
{
    const auto info = createComponentInfoAttributes(kOwnComponent);
    // A braced list is evaluated in full, so each setter runs even after one has failed; a single
    // failure still discards the whole description.
    const bool stored =
        allStored({setImgSize(info, size), setImgDisplaySize(info, size), setCleanAperture(info, Rect::of(size)),
                   setImgColor(info, kColorCodes), setVideoPixelFormat(info, kPixelFormat)});
    return stored ? info : nullptr;
}

} // namespace

IPtr<IVideoDecoder> createBuiltInTextDecoder(IUnknown* context, StringObject* message, IMediaAttributes* format,
                                             IMediaAttributes* /*output*/)
{
    Size size;
    // The display size wins, and the image size is read only if there is none. A stream of
    // 1920x1088 shown as 1920x1080 thus gets a picture of 1920x1080.
    const bool hasSize = getImgDisplaySize(format, size) == Result::Ok || getImgSize(format, size) == Result::Ok;
    const auto graphics = queryHostGraphics(queryHostApplication(context).get());
    if (!message || !hasSize || !getVideoCodecFourCC(format) || !graphics)
        return nullptr;

    FrameRequest request({.pixelFormat = kPixelFormat, .codedSize = size, .colorCodes = kColorCodes});
    const auto picture = makeObject<MemoryBlockAllocator>()->allocateImageFrame(&request);
    const auto info = writeBuiltInCodecInfo(size);
    if (!info || !picture || !drawTextFrame(*graphics, *picture, wideCStringToWide(message->getText16())))
        return nullptr;
    return makeObject<BuiltInTextDecoder>(info, picture);
}

} // namespace Tollerwyn::Video
