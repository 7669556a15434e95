#pragma once

#include "engine/source/frameworks/audio_decoder.h"
#include "engine/source/frameworks/framework.h"
#include "engine/source/frameworks/media_reader.h"
#include "engine/source/frameworks/video_decoder.h"
#include "engine/source/module/services/service_provider.h"
#include "graphics/filter/image_filter.h"
#include "graphics/filter/image_filter_type.h"

#include <functional>

// The services that choose among the frameworks of one kind: `findService<ReaderFrameworkManager>()`. Any thread may
// call them. Each answers null if no framework does the job.

namespace Tollerwyn {
class StringObject;
}

namespace Tollerwyn::Video {

/// The frameworks of one kind, in the order of their factories.
template <class Kind>
class FrameworkManager : public IService {
public:
    /// The context is borrowed, and passed to the frameworks.
    explicit FrameworkManager(IUnknown* context) : context_(context) {}

    void registerFrameworks(const FrameworkFactories& factories) override
    {
        for (const auto& factory : factories) {
            void* framework = nullptr;
            if (factory->createFramework(Kind::iid, &framework) == Result::Ok && framework)
                frameworks_.push_back(adopt(static_cast<Kind*>(framework)));
        }
    }

    void releaseFrameworks() override { frameworks_.clear(); }

protected:
    /// Those that accept, the highest score first.
    std::vector<Kind*> candidates(IMediaAttributes* input, IMediaAttributes* output) const;

    IUnknown* const context_;
    std::vector<IPtr<Kind>> frameworks_;
};

class ReaderFrameworkManager final : public FrameworkManager<IReaderFramework> {
public:
    static constexpr Uid kServiceId{"56902597-C884-4D3B-8700-02E349061B7A"};
    using FrameworkManager::FrameworkManager;

    /// The first handle, among the frameworks that accept the source's extension, whose reader has media info.
    IPtr<IReaderHandle> openReader(IMediaSource* source) const;
};

/// The media info of the handle's reader; null if any of the three is missing.
IPtr<IMediaAttributes> readerMediaInfo(IReaderHandle* handle);

class WriterFrameworkManager final : public FrameworkManager<IWriterFramework> {
public:
    static constexpr Uid kServiceId{"CDC45CD4-1F80-4BD8-86BC-E88B8D34A98D"};
    using FrameworkManager::FrameworkManager;

    /// There is no probing: the first framework that makes a writer wins.
    IPtr<IMediaWriter> createWriter(const ExportSettings& settings) const;
};

/// The best video-decoder framework may answer this, to say why no decoder could be made.
struct IDecoderFailureReport : IUnknown {
    static constexpr InterfaceId<IDecoderFailureReport> iid{"12BCD07B-7C69-4336-B7DA-77C3444A0CD0"};

    virtual void setReported(bool reported) = 0;
    virtual void reserved4() {}
    virtual void getMessage(StringObject* message) = 0;
};

/// Makes the decoder whose every frame shows a message.
using BuiltInDecoderMaker = std::function<IPtr<IVideoDecoder>(IUnknown* context, StringObject* message,
                                                              IMediaAttributes* format, IMediaAttributes* output)>;

class VideoDecoderFrameworkManager final : public FrameworkManager<IVideoDecoderFramework> {
public:
    static constexpr Uid kServiceId{"603956B7-93E8-4CF1-8B41-53A126DB9C21"};

    VideoDecoderFrameworkManager(IUnknown* context, BuiltInDecoderMaker makeBuiltIn)
        : FrameworkManager(context), makeBuiltIn_(std::move(makeBuiltIn))
    {}

    /// On failure `message` may receive the reason.
    IPtr<IVideoDecoder> createDecoder(IMediaAttributes* format, IMediaAttributes* output, StringObject* message) const;
    IPtr<IVideoDecoder> createBuiltInDecoder(IMediaAttributes* format, IMediaAttributes* output,
                                             StringObject* message) const;

private:
    BuiltInDecoderMaker makeBuiltIn_;
};

class AudioDecoderFrameworkManager final : public FrameworkManager<IAudioDecoderFramework> {
public:
    static constexpr Uid kServiceId{"FF5C4637-EC87-430D-8105-97F95DFEBBCD"};
    using FrameworkManager::FrameworkManager;

    IPtr<IAudioDecoder> createDecoder(IMediaAttributes* input, IMediaAttributes* output) const;
};

struct FilterPlan;

class FilterFrameworkManager final : public FrameworkManager<IFilterFramework> {
public:
    static constexpr Uid kServiceId{"5B56AD71-5F9E-4DFA-94C7-71FEEB13BB09"};
    using FrameworkManager::FrameworkManager;

    /// The filters to run, in order. Empty if none is needed, and also if one is missing.
    std::vector<IPtr<IImageFilter>> createFilter(IMediaAttributes* source, IMediaAttributes* target) const;

private:
    IPtr<IImageFilter> createFilterStep(const FilterPlan& plan, ImageFilterType types) const;
};

} // namespace Tollerwyn::Video
