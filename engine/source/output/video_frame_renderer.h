#pragma once

#include "base/lock.h"
#include "morvelt/draw_handler.h"
#include "morvelt/implements.h"
#include "morvelt/playback_model.h"
#include "sample/source/video/texture_interfaces.h"

#include <array>
#include <memory>

namespace Tollerwyn::Video {

/// Told when the display size of an output's pictures changes, on the thread that draws them.
struct IFrameSizeListener {
    virtual void viewSizeChanged(uint64_t outputId, uint64_t sourceId, Size size) = 0;

protected:
    ~IFrameSizeListener() = default;
};

/// The timeline's texture stream of one output, shared by its renderer and the frame handler that draws from it.
class TextureStreamLink {
public:
    void set(IPtr<ITextureStream> stream);
    /// Null until a player attaches the output.
    IPtr<ITextureStream> get();

private:
    FLock lock_; ///< A leaf.
    IPtr<ITextureStream> stream_;
};

/// Draws one picture of an output: black, then its handlers in the order of their ids.
class VideoFrameRenderer final : public Implements<IDrawHandler> {
public:
    /// With the handlers for the video frame and the time code. Any argument may be null; the listener is borrowed.
    static IPtr<VideoFrameRenderer> create(IPtr<IHostGraphics> graphics, IHostFont* font, IPlaybackModel* model,
                                           IFrameSizeListener* sizeListener = nullptr);
    explicit VideoFrameRenderer(IPtr<IHostGraphics> graphics) : graphics_(std::move(graphics)) {}

    /// Borrowed, or null.
    IHostGraphics* getGraphics() const { return graphics_.get(); }
    void draw(const DrawContext* context) override;
    /// Answers the former occupant. An id outside the table stores nothing.
    IPtr<IDrawHandler> addDrawHandler(int32_t id, IPtr<IDrawHandler> handler);
    void clearDrawHandlers();
    /// The stream that the frame handler draws from, handed over by the output's sink; null once it is detached.
    void setTextureStream(IPtr<ITextureStream> stream) { stream_->set(std::move(stream)); }

private:
    const IPtr<IHostGraphics> graphics_;
    FLock lock_; ///< Held while the handlers draw.
    std::array<IPtr<IDrawHandler>, kDrawHandlerCount> handlers_;
    const std::shared_ptr<TextureStreamLink> stream_ = std::make_shared<TextureStreamLink>();
};

} // namespace Tollerwyn::Video
