#pragma once

#include "core/source/common/mem_plane.h"
#include "engine/source/output/draw_request.h"
#include "engine/source/output/output_sink_base.h"

#include <memory>
#include <optional>

namespace Tollerwyn::Video {

class MemoryConversion;

/// What a time means to the frame provider.
enum class FrameLookup { SystemTime, Position };
/// Whether the output's millisecond offset is added to a time.
enum class OutputOffset { Ignore, Add };

/// The sink that renders pictures into memory, for an export or a video card. It starts as BGRA, 1920 x 1080.
///
/// Lock order: the conversion lock, which is held for a whole render, before the state lock.
class OutputWorker : public OutputSinkBase {
public:
    OutputWorker();
    ~OutputWorker() override;

    /// Both build the conversion anew.
    void setFormat(PixelFormat format, Size size);
    void setRenderer(IPtr<VideoFrameRenderer> renderer) override;
    bool configureConversion();
    /// Whether its renderer's device, or the processor after it, can make pictures of that format and size.
    bool canProduce(PixelFormat format, Size size);

    /// What to draw for that time; empty without a renderer or a sample source.
    std::optional<DrawRequest> renderFrameAt(double time, FrameLookup lookup, OutputOffset offset);
    /// Draws it into planes of the worker's format and size, replacing a converter whose device was lost. True only if
    /// the picture is there.
    bool drawAndCopy(DrawRequest& request, const Graphics::MemPlaneList& destination);

    IPtr<IEmbeddedView> createPlugView() override { return nullptr; }
    IEmbeddedView* getPlugView() override { return nullptr; }
    /// The one that the conversion was last built for.
    PixelFormat getFormat() override { return configuredFormat_; }
    ITextureFactory* getTextureFactory() override;
    bool invalidate() override { return false; }
    bool setColourDescription(const ColorCodes* codes) override;
    ColorCodes getColourDescription() override { return {}; }
    bool setVsync(bool) override { return false; }

private:
    std::unique_ptr<MemoryConversion> makeConversion(PixelFormat format, Size size);

    FLock conversionLock_;
    PixelFormat format_;
    std::unique_ptr<MemoryConversion> conversion_;
    std::atomic<PixelFormat> configuredFormat_{};
    std::atomic<ColorCodes> colorCodes_;
};

} // namespace Tollerwyn::Video
