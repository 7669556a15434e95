#pragma once

#include "morvelt/draw_handler.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// What a converter asks to draw a picture. Both calls come on the thread that called the converter, before it returns.
struct IDrawRequest {
    virtual void draw(IHostDrawTarget& target, SizeF size, double scale) = 0;
    /// After every draw, also one whose conversion failed.
    virtual void finished(IPlaneImage& /*image*/) {}

protected:
    ~IDrawRequest() = default;
};

/// One picture of an output, for its renderer to draw. Fill in the context but for its target and size.
struct DrawRequest final : IDrawRequest {
    IPtr<IDrawHandler> renderer;
    DrawContext context;

    void draw(IHostDrawTarget& target, SizeF size, double) override
    {
        context.target = &target;
        context.size = size;
        if (renderer)
            renderer->draw(&context);
    }
};

} // namespace Tollerwyn::Video
