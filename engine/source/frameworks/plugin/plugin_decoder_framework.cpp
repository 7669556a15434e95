/*
 * Offers the host's decoder plug-ins as a video-decoder framework. Probing and creating both turn
 * the stream's attributes into a format descriptor and take the first plug-in in the list that
 * accepts it. Creating then opens that plug-in with flags and a frame allocator drawn from the
 * output attributes, and wraps the handle in a PluginVideoDecoder together with a description of
 * the frames. The plug-in list, the probe allocator and the CPU info belong to the framework
 * object and serve call after call.
 */
#include "engine/source/frameworks/plugin/plugin_decoder_framework.h"

#include "base/system_info.h"
#include "core/source/common/memory_frame.h"
#include "core/source/common/pixel_format_table.h"
#include "engine/source/frameworks/framework.h"
#include "engine/source/frameworks/plugin/plugin_class_list.h"
#include "engine/source/frameworks/plugin/plugin_parameters.h"
#include "engine/source/frameworks/plugin/plugin_video_decoder.h"
#include "engine/source/module/services/lazy_objects.h"

#include <algorithm>

namespace Tollerwyn::Video {
namespace {

using namespace MediaAttr;

constexpr ComponentInfo kComponentInfo{"Tollerwyn", "Video Decoder", "0.0.1"};

class CpuInfo final : public Implements<ICpuInfo> {
public:
    Result getThreadCounts(uint32_t* threads, uint32_t* processors) override
    {
        constexpr uint32_t kLeastThreads = 4;
        if (info_.systemCount < 2)
            return Result::NotImplemented;
        // Half of the available processors, rounded up to an even number and never below four: 16
        // give 9 and then 8, 10 give 6, and 4 give 3, then 2, which is raised to 4.
        if (threads)
            *threads = std::max((info_.availableCount / 2 + 1) & ~1U, kLeastThreads);
        if (processors)
            *processors = info_.availableCount;
        return Result::Ok;
    }

private:
    const ProcessorInfo info_;
};

uint32_t openFlags(const VideoFormatDescriptor& record, AttributeSetRef output)
{
    uint32_t flags = 0;
    Size shown;
    // A coded width of 3840 shown at 960 gives 4 and sets the flag; shown at 1280 it gives 3 and
    // does not. The width test before the division keeps a zero display width from being the
    // divisor.
    if (getImgDisplaySize(output, shown) == Result::Ok && shown.width > 0 && record.codedSize.width / shown.width > 3)
        flags |= IVideoDecoderPlugin::kShownSmall;
    const auto wanted = getVideoPixelFormat(output);
    if (wanted && pixelLayout(pixelFormatRowForCode(*wanted)).bitsPerComponent == 8)
        flags |= IVideoDecoderPlugin::kEightBitFrames;
    return flags;
}

IPtr<IMediaAttributes> describeFrames(const VideoFormatDescriptor& record, uint32_t flags)
{
    const auto info = createComponentInfoAttributes(kComponentInfo);
    // Any wanted format with eight bits per component sets the flag, so the frames are described
    // as NV12 even where the output named another eight-bit format.
    const PixelFormat format = flags & IVideoDecoderPlugin::kEightBitFrames ? PixelFormat::Nv12 : PixelFormat::None;
    const bool stored = allStored({setImgSize(info, record.codedSize), setImgDisplaySize(info, record.displaySize),
                                   setCleanAperture(info, record.cleanAperture), setVideoPixelFormat(info, format)});
    return stored ? info : nullptr;
}

class PluginDecoderFramework final : public Implements<IVideoDecoderFramework, IFrameworkProbe> {
public:
    Result probe(IUnknown* context, int32_t* score, IMediaAttributes* input, IMediaAttributes* /*output*/) override
    {
        if (!findPlugin(context, makeFormatDescriptor(input).get()))
            return Result::False;
        *score = ProbeScore::kHostPlugIn;
        return Result::Ok;
    }

    IVideoDecoder* createDecoder(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output) override
    {
        return guarded<IVideoDecoder*>(nullptr,
                                       [&] { return open(context, makeFormatDescriptor(format), output).take(); });
    }

private:
    IPtr<IVideoDecoderPlugin> findPlugin(IUnknown* context, IVideoFormat* format)
    {
        if (!format)
            return nullptr;
        for (const auto& plugin : classes_.plugins(context)) {
            void* unused = nullptr;
            // The question carries the probe allocator and flags of zero. The real flags and the
            // allocator with the output's colours are passed only to the plug-in's open, so a
            // plug-in that accepts here can still fail there, and no other is tried then.
            if (plugin->accept(format, probeAllocator_.get(), &unused, 0) == Result::Ok)
                return plugin;
        }
        return nullptr;
    }

    IPtr<IVideoDecoder> open(IUnknown* context, const IPtr<IVideoFormat>& format, AttributeSetRef output)
    {
        const auto plugin = findPlugin(context, format.get());
        if (!plugin)
            return nullptr;
        const uint32_t flags = openFlags(*format->record(), output);
        ColorCodes colorCodes;
        // Clears whatever a failed read may have left in the codes before the allocator gets them.
        if (getImgColor(output, colorCodes) != Result::Ok)
            colorCodes = {};
        const auto allocator = makeObject<MemoryFrameAllocator>(colorCodes);
        IPtr<IVideoDecoderHandle> handle;
        if (plugin->open(cpu_.get(), allocator.get(), format.get(), flags, handle.put()) != Result::Ok || !handle)
            return nullptr;
        return makeObject<PluginVideoDecoder>(handle, format, allocator, describeFrames(*format->record(), flags));
    }

    PluginClassList<IVideoDecoderPlugin> classes_;
    const IPtr<IFrameAllocator> probeAllocator_ = makeObject<NullFrameAllocator>();
    const IPtr<ICpuInfo> cpu_ = makeObject<CpuInfo>();
};

} // namespace

IPtr<IFrameworkFactory> createPluginDecoderFrameworkFactory()
{
    return createFrameworkFactory({lazyObject<IVideoDecoderFramework, PluginDecoderFramework>()});
}

} // namespace Tollerwyn::Video
