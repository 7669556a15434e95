#pragma once

#include "morvelt/plugin_formats.h"
#include "morvelt/video_frame.h"

// A video decoder that the host offers as a class of its registry. It goes before the module's own decoders.
// The module passes 0 or null for every reserved argument.

namespace Tollerwyn::Video {

/// What a decoding handle answers besides Ok. Anything else is a failure, after which the module flushes it.
namespace PluginResult {
/// Decoding cannot start at this sample; the module goes back to an earlier key frame.
inline constexpr Result kNeedsKeyFrame = static_cast<Result>(0x10000001);
/// The module fetches the waiting frames, and sends the sample again.
inline constexpr Result kNotTaken = static_cast<Result>(0x10000002);
inline constexpr Result kNoFrameReady = static_cast<Result>(0x10000003);
inline constexpr Result kEndOfStream = static_cast<Result>(0x10000004);
} // namespace PluginResult

/// Goes with each sample. Times are in the stream's own units.
struct PluginSampleRecord {
    static constexpr uint16_t kKeyFrame = 0x2;
    /// Other frames may refer to this one, but the decoder need not hand it out.
    static constexpr uint16_t kFrameNotWanted = 0x4;

    int64_t presentationTime = 0;
    int64_t decodeTime = -1;
    uint16_t flags = 0;
    uint8_t reserved[6]{};
};
static_assert(sizeof(PluginSampleRecord) == 24);

/// Comes with each frame.
struct PluginFrameRecord {
    int64_t presentationTime = 0; ///< That of the frame's sample: the module knows the frame by it.
    int64_t duration = -1;
    uint64_t reserved = 0;
};
static_assert(sizeof(PluginFrameRecord) == 24);

/// The decoder of one stream. One thread at a time calls it.
struct IVideoDecoderHandle : IUnknown {
    /// Ok stores an owned list that is decoded in the sample's place; NotImplemented leaves the sample as it is.
    virtual Result prepare(IBufferList* sample, PluginSampleRecord* record, IBufferList** replacement) = 0;
    virtual Result decode(IBufferList* sample, PluginSampleRecord* record) = 0;
    /// Stores an owned frame from the allocator that the handle was opened with, after calling its `setInfo`.
    virtual Result fetch(IVideoFrame** frame, PluginFrameRecord* record) = 0;
    /// No more samples follow before a flush: the frames that are held back become ready.
    virtual Result endOfStream(uint32_t reserved) = 0;
    virtual Result reserved7() { return Result::NotImplemented; }
    /// Drops all samples and frames.
    virtual Result flush(void* reserved0, uint32_t reserved1) = 0;
};

/// How much of the machine a decoder may use.
struct ICpuInfo : IUnknown {
    static constexpr InterfaceId<ICpuInfo> iid{"7A891D3C-B67D-4CCE-BBC1-1BC636BA9D95"};

    /// NotImplemented on a machine with one processor.
    virtual Result getThreadCounts(uint32_t* threads, uint32_t* processors) = 0;
    virtual Result reserved4() { return Result::NotImplemented; }
};

/// One instance serves all streams, on any thread.
struct IVideoDecoderPlugin : IUnknown {
    static constexpr InterfaceId<IVideoDecoderPlugin> iid{"C970563A-2FC5-42DE-AFCC-FE956B0F82A1"};
    static constexpr const char* kCategory = "Video Decoder";

    /// A flag of `open`: the frames must be Nv12. Without it the decoder chooses their layout.
    static constexpr uint32_t kEightBitFrames = 0x2;
    /// A flag of `open`: the frames will be shown at a quarter of their width or less.
    static constexpr uint32_t kShownSmall = 0x4;

    virtual Result reserved3() { return Result::NotImplemented; }
    /// Ok if it can decode the format. This allocator only answers `checkFormat`; `unused` points to a null pointer.
    virtual Result accept(IVideoFormat* format, IFrameAllocator* allocator, void** unused, uint32_t reserved) = 0;
    /// Stores an owned handle.
    virtual Result open(ICpuInfo* cpu, IFrameAllocator* allocator, IVideoFormat* format, uint32_t flags,
                        IVideoDecoderHandle** handle) = 0;
};

} // namespace Tollerwyn::Video
