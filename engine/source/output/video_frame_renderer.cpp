/*
 * Paints the background and then lets a fixed table of handlers draw over it, lowest id first. The
 * frame handler reads its texture stream through a link it shares with the renderer, so a sink can
 * exchange the stream without touching the handlers. One lock covers the table during a draw as
 * well as during changes to it.
 */
#include "engine/source/output/video_frame_renderer.h"

#include "engine/source/output/drawing_block.h"
#include "engine/source/output/frame_handler.h"
#include "engine/source/output/time_code_overlay.h"

namespace Tollerwyn::Video {

IPtr<VideoFrameRenderer> VideoFrameRenderer::create(IPtr<IHostGraphics> graphics, IHostFont* font,
                                                    IPlaybackModel* model, IFrameSizeListener* sizeListener)
{
    auto renderer = makeObject<VideoFrameRenderer>(std::move(graphics));
    // Without a model the table stays empty, and the renderer paints only its background until
    // handlers are added.
    if (model) {
        renderer->addDrawHandler(kFrameDrawHandlerId, createFrameHandler(renderer->stream_, sizeListener));
        renderer->addDrawHandler(kTimeCodeDrawHandlerId, createTimeCodeOverlay(*model, font));
    }
    return renderer;
}

void TextureStreamLink::set(IPtr<ITextureStream> stream)
{
    // The one before goes with the parameter, after the lock.
    const FGuard guard(lock_);
    std::swap(stream_, stream);
}

IPtr<ITextureStream> TextureStreamLink::get()
{
    const FGuard guard(lock_);
    return stream_;
}

void VideoFrameRenderer::draw(const DrawContext* context)
{
    if (!context || !context->target)
        return;
    {
        IHostDrawTarget& target = *context->target;
        // The block closes with this scope, before the handlers run, since a handler may open its
        // own on the same target, as the time code does.
        const DrawingBlock block(target);
        const RectF area{0, 0, context->size.width, context->size.height};
        target.setFillColour(kBackgroundColour);
        target.setClip(&area);
        target.fillRect(&area, FillMode::Fill);
    }
    // Held for the whole round, so once `addDrawHandler` returns on another thread, the former
    // handler is no longer drawing. A handler that replaces itself takes the lock again on its own
    // thread.
    const FGuard guard(lock_);
    for (const IPtr<IDrawHandler>& position : handlers_) {
        // A handler may replace itself while it draws.
        if (const IPtr<IDrawHandler> handler = position)
            handler->draw(context);
    }
}

IPtr<IDrawHandler> VideoFrameRenderer::addDrawHandler(int32_t id, IPtr<IDrawHandler> handler)
{
    // A refused handler is released with the parameter.
    if (id < 0 || id >= kDrawHandlerCount)
        return nullptr;
    const FGuard guard(lock_);
    return std::exchange(handlers_[id], std::move(handler));
}

void VideoFrameRenderer::clearDrawHandlers()
{
    const FGuard guard(lock_);
    handlers_.fill(nullptr);
}

} // namespace Tollerwyn::Video
