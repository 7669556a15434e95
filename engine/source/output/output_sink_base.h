#pragma once

#include "engine/source/output/frame_provider.h"
#include "engine/source/output/output_sink.h"
#include "engine/source/output/video_frame_renderer.h"

#include <vector>

namespace Tollerwyn::Video {

/// What every sink keeps for its output. Any thread may call it.
class OutputSinkBase : public Implements<IOutputSink> {
public:
    /// Borrowed; once this returns, the one before is no longer in use.
    void setSampleSource(IFrameProvider* source);
    virtual void setRenderer(IPtr<VideoFrameRenderer> renderer);

    Size getSize() override;
    IPtr<VideoFrameRenderer> getRenderer() override;
    void setTextureStream(IPtr<ITextureStream> stream) override;
    uint64_t getOutputId() override { return outputId_; }
    double getMilliSecondOffset() override { return milliSecondOffset_; }
    void setOutputId(uint64_t id) override { outputId_ = id; }
    void setMilliSecondOffset(double milliseconds) override;
    void addListener(IOutputWorkerListener* listener) override;
    void removeListener(IOutputWorkerListener* listener) override;
    void disconnect() override;

protected:
    explicit OutputSinkBase(Size size) : size_(size) {}

    double offsetSeconds() const { return milliSecondOffset_ * 0.001; }
    /// A copy, to be called with no lock held.
    std::vector<IOutputWorkerListener*> listeners();

    FLock stateLock_; ///< Nothing is called under it but the sample source and the renderer's stream link.
    IFrameProvider* sampleSource_ = nullptr;
    Size size_;

private:
    IPtr<VideoFrameRenderer> renderer_;
    IPtr<ITextureStream> textureStream_;
    std::vector<IOutputWorkerListener*> listeners_;
    std::atomic<uint64_t> outputId_ = 0;
    std::atomic<double> milliSecondOffset_ = 0;
};

} // namespace Tollerwyn::Video
