#pragma once

#include "engine/source/output/video_output_base.h"

namespace Tollerwyn::Video {

/// An output that keeps its sink told of its id, offset, enabled state and colours.
class VideoOutput : public Extends<VideoOutputBase, IVideoOutputSinkHost> {
public:
    explicit VideoOutput(IOutputSink* sink = nullptr, OutputKind kind = OutputKind::View,
                         std::optional<uint64_t> id = {});
    ~VideoOutput() override;

    /// Replacing a sink disables the output.
    void setSink(IOutputSink* sink) override;
    IPtr<IOutputSink> getSink() override;

    bool getFrameSize(Size* size) override;
    IRendererHandle* createRendererHandle() override;
    bool requestRedraw() override;

protected:
    bool canSetEnabled(bool enabled) override;
    bool canSetColourDescription(const ColorCodes* codes) override;
    ColorCodes querySinkColourDescription() override;
    void applyMilliSecondOffset(double offset) override;

private:
    void feed(IOutputSink& sink);

    FLock sinkLock_; ///< Guards the pointer; the sink is called without it.
    IPtr<IOutputSink> sink_;
};

} // namespace Tollerwyn::Video
