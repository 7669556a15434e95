#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/media_attributes.h"

// The contract of every media framework. `context` is always the service provider: queried, it gives the host access,
// the parallel executor and the shared objects. Each create operation answers an owned object, or null.

namespace Tollerwyn::Video {

struct ExportSettings;
struct IAudioDecoder;
struct IImageFilter;
struct IMediaSource;
struct IMediaWriter;
struct IReaderHandle;
struct IVideoDecoder;

/// Of the frameworks that accept, the one with the highest score is tried first.
namespace ProbeScore {
inline constexpr int32_t kHostPlugIn = 60;
inline constexpr int32_t kBuiltIn = 50;
inline constexpr int32_t kMediaFoundation = 40;
} // namespace ProbeScore

/// Answered by every framework but the writers.
struct IFrameworkProbe : IUnknown {
    static constexpr InterfaceId<IFrameworkProbe> iid{"90FEB7C4-A185-A04E-AC35-73C3576CA96F"};

    /// Ok, with a score, accepts. A reader gets the container's name and null; the others get input and output format.
    virtual Result probe(IUnknown* context, int32_t* score, IMediaAttributes* input, IMediaAttributes* output) = 0;
};

struct IReaderFramework : IUnknown {
    static constexpr InterfaceId<IReaderFramework> iid{"C3CCBDC6-EAA9-0E45-A15A-F7DBB41F0041"};

    virtual IReaderHandle* createReader(IUnknown* context, IMediaSource* source) = 0;
};

struct IWriterFramework : IUnknown {
    static constexpr InterfaceId<IWriterFramework> iid{"26573D6C-0DD4-D24F-9C78-C1024D914242"};

    virtual IMediaWriter* createWriter(IUnknown* context, const ExportSettings& settings) = 0;
};

struct IVideoDecoderFramework : IUnknown {
    static constexpr InterfaceId<IVideoDecoderFramework> iid{"1CC61FAB-ABC3-9F43-AFF0-A007D6FAEB00"};

    virtual Result reserved3() { return Result::False; }
    virtual IVideoDecoder* createDecoder(IUnknown* context, IMediaAttributes* format, IMediaAttributes* output) = 0;
};

struct IAudioDecoderFramework : IUnknown {
    static constexpr InterfaceId<IAudioDecoderFramework> iid{"09C76C17-851D-DE49-8A31-80DF80056BAB"};

    virtual Result reserved3() { return Result::False; }
    virtual IAudioDecoder* createDecoder(IUnknown* context, IMediaAttributes* input, IMediaAttributes* output) = 0;
};

struct IFilterFramework : IUnknown {
    static constexpr InterfaceId<IFilterFramework> iid{"6CA44F6D-1F89-FF49-A6EF-4997730B37F9"};

    virtual Result reserved3() { return Result::False; }
    virtual IImageFilter* createFilter(IUnknown* context, IMediaAttributes* source, IMediaAttributes* target) = 0;
};

} // namespace Tollerwyn::Video
