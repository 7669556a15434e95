/*
 * Decodes ProRes by giving the host's codec a newly allocated frame to write into. The factory at
 * the end makes the component, then has it find and initialize the host's codec, and answers null
 * if either step fails. From then on each decode asks the codec for its row length, allocates a
 * frame from the stored request, wraps that frame's image in a DestinationFrame and lets the codec
 * fill it. The codec gets at the pixels through the wrapper's lock, which describes the image as a
 * single plane.
 */
#include "engine/source/codecs/prores/prores_codec_component.h"

#include "base/host_services.h"
#include "core/source/common/cpu_features.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/pixel_format_table.h"
#include "engine/source/module/services/host_access.h"
#include "morvelt/prores_codec.h"

namespace Tollerwyn::Video {

namespace {

/// Shows the host's codec an image of one plane as a frame that it can write.
class DestinationFrame final : public Implements<IVideoFrame> {
public:
    explicit DestinationFrame(IPtr<IVideoImage> image) : image_(std::move(image)) {}

    Result getFormat(PixelRow* row, Size* size, FrameAccess* access) override
    {
        if (!row || !size || !access)
            return Result::InvalidArgument;
        *row = pixelFormatRowForCode(image_->pixelFormat());
        *size = image_->size();
        *access = FrameAccess::ReadWrite;
        return Result::Ok;
    }

    // How the frame is shown comes from the stream, not from the codec.
    Result setInfo(const FrameInfo*) override { return Result::NotImplemented; }
    Result getInfo(FrameInfo*) override { return Result::NotImplemented; }

    Result lock(FramePlanes* planes, bool /*write*/) override
    {
        if (!planes)
            return Result::InvalidArgument;
        // emplace answers the new FrameLock itself, so this tests whether the lock was gained, not
        // whether the optional is filled. A lock left from an earlier call is destroyed first.
        if (!lock_.emplace(image_))
            return Result::Failed;
        // Width and height count pixels while the row length counts bytes: 1920 pixels of V210,
        // for one, take at least 5120 bytes.
        const Size size = image_->size();
        *planes = {1, {{image_->writePlane(0).data, image_->rowBytes(0), uint32_t(size.width), uint32_t(size.height)}}};
        return Result::Ok;
    }

    Result unlock() override
    {
        lock_.reset();
        return Result::Ok;
    }

private:
    IPtr<IVideoImage> image_;
    std::optional<FrameLock> lock_;
};

class ProResCodecComponent final : public CodecComponent {
public:
    ProResCodecComponent(DecoderItem& item, const CodecStreamInfo& info, IPtr<IImageAllocator> allocator)
        : CodecComponent(item), request_(info.frameFields(Graphics::getPlaneAlignment())),
          allocator_(std::move(allocator))
    {}

    ~ProResCodecComponent() override
    {
        // codec_ is empty if acquireHostCodec did not get the interface. Members are released only
        // after this body, so the codec can still be called here.
        if (codec_)
            codec_->end();
    }

    bool acquireHostCodec(IUnknown* context)
    {
        host_ = queryHostApplication(context);
        instance_ = createHostInstance(queryHostClassRegistry(host_.get()).get(), IHostProResCodec::kCategory,
                                       IHostProResCodec::kClassName);
        codec_ = query<IHostProResCodec>(instance_.get());
        return codec_ && codec_->initialize(0, 0) == 0;
    }

private:
    IPtr<IMediaSample> decode(std::span<const uint8_t> bytes, ISampleTiming* timing) override
    {
        // The row length is the codec's to decide and is asked for again with each sample; a
        // negative answer ends the decode. The size test keeps the 32-bit cast below from cutting
        // the length short.
        const int32_t rowBytes = codec_->rowBytes(request_.codedSize().width, request_.pixelFormat(), 0);
        if (rowBytes < 0 || bytes.size() > UINT32_MAX)
            return nullptr;
        request_.fields.leastRowBytes = rowBytes;
        const IPtr<IMediaSample> frame = adopt(allocator_->allocateFrame(timing, nullptr, &request_));
        IPtr<IVideoImage> image = getSampleMemoryBuffer(frame.get());
        if (!image)
            return nullptr;
        const auto destination = makeObject<DestinationFrame>(std::move(image));
        // Only a positive answer counts as a decoded picture. On zero or less the new frame is
        // dropped and the caller gets null.
        return codec_->decode(bytes.data(), static_cast<uint32_t>(bytes.size()), destination.get(), 0, 0) > 0 ? frame
                                                                                                              : nullptr;
    }

    FrameRequest request_;
    IPtr<IImageAllocator> allocator_;
    // In this order, the interface is released before the instance goes back to the host.
    IPtr<IHostAccess> host_;
    HostInstance instance_;
    IPtr<IHostProResCodec> codec_;
};

} // namespace

IPtr<IComponentObject> createProResCodecComponent(IUnknown* context, DecoderItem& item, const CodecStreamInfo& info,
                                                  IPtr<IImageAllocator> allocator)
{
    const auto component = makeObject<ProResCodecComponent>(item, info, std::move(allocator));
    return component->acquireHostCodec(context) ? component : nullptr;
}

} // namespace Tollerwyn::Video
