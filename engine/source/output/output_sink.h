#pragma once

#include "morvelt/view.h"
#include "sample/source/video/texture_interfaces.h"

namespace Tollerwyn::Video {

class VideoFrameRenderer;
struct IOutputSink;

/// What a sink tells about itself, with none of its locks held; but a window tells of attachment and size under its
/// view mutex.
struct IOutputWorkerListener {
    virtual void onAttached(IOutputSink& /*sink*/) {}
    virtual void onChanged(IOutputSink& /*sink*/) {}
    virtual void onDetached(IOutputSink& /*sink*/) {}
    virtual void onOffsetChanged(IOutputSink& /*sink*/, double /*milliseconds*/) {}
    virtual void onSizeChanged(IOutputSink& /*sink*/, Size /*size*/) {}

protected:
    ~IOutputWorkerListener() = default;
};

/// Where an output's pictures go: a window, or a worker that renders into memory.
struct IOutputSink : IUnknown, ITextureStreamOwner {
    /// The only reference to the sink's view. Null for a sink without a window, and from the second call on.
    virtual IPtr<IEmbeddedView> createPlugView() = 0;
    /// Borrowed; null while there is no view.
    virtual IEmbeddedView* getPlugView() = 0;
    virtual Size getSize() = 0;
    virtual PixelFormat getFormat() = 0;
    virtual IPtr<VideoFrameRenderer> getRenderer() = 0;
    /// The timeline's stream for this output, handed over when a player attaches the output and taken back with null
    /// when it leaves. The sink's renderer, this one or a later one, draws from it.
    virtual void setTextureStream(IPtr<ITextureStream> stream) = 0;
    virtual uint64_t getOutputId() = 0;
    virtual double getMilliSecondOffset() = 0;
    virtual void setOutputId(uint64_t id) = 0;
    virtual void setMilliSecondOffset(double milliseconds) = 0;
    virtual void addListener(IOutputWorkerListener* listener) = 0;
    virtual void removeListener(IOutputWorkerListener* listener) = 0;
    /// Asks for a new picture, and answers whether the sink presents on request.
    virtual bool invalidate() = 0;
    /// Null goes back to the default. Answers whether it was taken.
    virtual bool setColourDescription(const ColorCodes* codes) = 0;
    virtual ColorCodes getColourDescription() = 0;
    /// Told whether the output is enabled: a window presents on vertical blanks only then.
    virtual bool setVsync(bool enabled) = 0;
    /// Lets go of the frame provider and the renderer. Once this returns, the sink no longer calls either.
    virtual void disconnect() = 0;
};

} // namespace Tollerwyn::Video
