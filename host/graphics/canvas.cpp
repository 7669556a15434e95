#include "host/graphics/canvas.h"

#include "host/graphics/fonts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Tollerwyn::Host {

namespace {

/// Far outside any picture, yet safe to add and subtract.
constexpr double kFarthestPixel = 1 << 24;

int32_t nearestPixel(double position)
{
    return std::isnan(position) ? 0 : std::lround(std::clamp(position, -kFarthestPixel, kFarthestPixel));
}

Rect nearestPixels(const RectF& rect)
{
    const int32_t left = nearestPixel(rect.x);
    const int32_t top = nearestPixel(rect.y);
    return {left, top, nearestPixel(rect.x + rect.width) - left, nearestPixel(rect.y + rect.height) - top};
}

/// The four strips of `outer` that lie around `inner`.
std::array<Rect, 4> stripsAround(const Rect& inner, const Rect& outer)
{
    const int32_t right = inner.x + inner.width;
    const int32_t bottom = inner.y + inner.height;
    return {{{outer.x, outer.y, outer.width, inner.y - outer.y},
             {outer.x, bottom, outer.width, outer.y + outer.height - bottom},
             {outer.x, inner.y, inner.x - outer.x, inner.height},
             {right, inner.y, outer.x + outer.width - right, inner.height}}};
}

void paint(Bitmap& bitmap, const Rect& area, Argb colour)
{
    for (int32_t y = area.y; y < area.y + area.height && area.width > 0; ++y) {
        Argb* row = bitmap.row(y) + area.x;
        if (alphaOf(colour) == 255)
            std::fill_n(row, area.width, colour);
        else
            std::transform(row, row + area.width, row,
                           [=](Argb below) { return blend(below, colour, alphaOf(colour)); });
    }
}

} // namespace

void Canvas::begin(Size size)
{
    if (bitmap_.size() != size) {
        bitmap_ = Bitmap(size);
        pendingClear_ = kOpaqueBlack;
    }
    state_ = {.clip = Rect::of(size)};
    outerStates_.clear();
    frameTime_.reset();
}

Bitmap& Canvas::bitmap()
{
    clearAround({});
    return bitmap_;
}

void Canvas::fillRect(const RectF* rect, FillMode mode)
{
    const Rect area = toPixels(*rect);
    if (mode != FillMode::Frame)
        fill(area, state_.fillColour);
    if (mode != FillMode::Fill) {
        // A width of 0 is the thinnest line there is.
        const int32_t line = std::max(nearestPixel(state_.lineWidth * state_.transform.a), 1);
        const Rect inside{area.x + line, area.y + line, area.width - 2 * line, area.height - 2 * line};
        for (const Rect& strip : stripsAround(inside, area))
            fill(strip, state_.frameColour);
    }
}

void Canvas::drawText(const char16_t* text, const RectF* rect, IHostSizedFont* font, Argb colour, TextAlignment)
{
    const AffineTransform& t = state_.transform;
    const IPtr<SizedFont> own = query<SizedFont>(font);
    if (!own)
        return;
    SizeF size;
    own->measureText(text, &size);
    // A line that is too long keeps its beginning.
    const double left = rect->x + std::max(rect->width - size.width, 0.0) / 2;
    own->draw(text, {t.a * left + t.tx, t.d * rect->y + t.ty}, t.d, colour, bitmap(), state_.clip);
}

void Canvas::setClip(const RectF* rect)
{
    state_.clip = intersection(state_.clip, toPixels(*rect));
}

void Canvas::setTransform(const AffineTransform* inner)
{
    AffineTransform& t = state_.transform;
    t = {t.a * inner->a, 0, 0, t.d * inner->d, t.a * inner->tx + t.tx, t.d * inner->ty + t.ty};
}

void Canvas::endBlock()
{
    if (outerStates_.empty())
        return;
    state_ = outerStates_.back();
    outerStates_.pop_back();
}

Result Canvas::drawImage(IPlaneImage* texture, const RectF* source, const RectF* destination, double opacity,
                         Completion done, ITextureSample* sample)
{
    const IPtr<Texture> own = query<Texture>(texture);
    const Rect from = nearestPixels(*source);
    if (!own || !from.isInside(own->bitmap().size()))
        return Result::InvalidArgument;
    if (opacity != 1.0)
        return Result::NotImplemented;

    const Rect to = toPixels(*destination);
    clearAround(intersection(to, state_.clip));
    drawScaled(own->bitmap(), from, bitmap_, to, state_.clip);
    if (int64_t time = 0; sample && sample->getPresentationTime(&time))
        frameTime_ = time;
    if (done)
        done(sample);
    return Result::Ok;
}

Result Canvas::describeTexture(int32_t width, int32_t height, PixelRow row, uint32_t, TextureDesc* description)
{
    return Texture::describeFor({width, height}, row, description);
}

Result Canvas::createTexture(const TextureDesc* description, IPlaneImage** texture)
{
    return Texture::create(description, census_, texture);
}

Rect Canvas::toPixels(const RectF& rect) const
{
    const AffineTransform& t = state_.transform;
    return nearestPixels({t.a * rect.x + t.tx, t.d * rect.y + t.ty, t.a * rect.width, t.d * rect.height});
}

void Canvas::fill(const Rect& rect, Argb colour)
{
    const Rect area = intersection(rect, state_.clip);
    if (area == Rect::of(bitmap_.size()) && alphaOf(colour) == 255)
        pendingClear_ = colour;
    else
        paint(bitmap(), area, colour);
}

void Canvas::clearAround(const Rect& covered)
{
    if (!pendingClear_)
        return;
    for (const Rect& strip : stripsAround(covered.isEmpty() ? Rect{} : covered, Rect::of(bitmap_.size())))
        paint(bitmap_, strip, *pendingClear_);
    pendingClear_.reset();
}

} // namespace Tollerwyn::Host
