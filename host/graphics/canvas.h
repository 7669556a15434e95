#pragma once

#include "host/graphics/texture.h"

#include <optional>

namespace Tollerwyn::Host {

/// A draw target in memory, for one thread at a time. It scales and moves but does not rotate.
class Canvas final : public Implements<IHostDrawTarget, IHostImageDrawing> {
public:
    explicit Canvas(TextureCensus census) : census_(std::move(census)) {}

    /// Starts a picture of that size, with no block open. The pixels stay unless the size changes.
    void begin(Size size);
    /// The picture as drawn so far.
    Bitmap& bitmap();
    /// The presentation time, in its stream's units, of the last video frame drawn since `begin`.
    std::optional<int64_t> frameTime() const { return frameTime_; }

    void fillRect(const RectF* rect, FillMode mode) override;
    void drawText(const char16_t* text, const RectF* rect, IHostSizedFont* font, Argb colour,
                  TextAlignment alignment) override;
    void setClip(const RectF* rect) override;
    void setAntialiasing(bool) override {}
    void setFrameColour(Argb colour) override { state_.frameColour = colour; }
    void setLineWidth(double width) override { state_.lineWidth = width; }
    void setFillColour(Argb colour) override { state_.fillColour = colour; }
    void setTransform(const AffineTransform* transform) override;
    void beginBlock() override { outerStates_.push_back(state_); }
    void endBlock() override;

    Result drawImage(IPlaneImage* texture, const RectF* source, const RectF* destination, double opacity,
                     Completion done, ITextureSample* sample) override;
    Result describeTexture(int32_t width, int32_t height, PixelRow row, uint32_t flags,
                           TextureDesc* description) override;
    Result createTexture(const TextureDesc* description, IPlaneImage** texture) override;

private:
    struct State {
        AffineTransform transform;
        Rect clip;
        Argb fillColour = kOpaqueBlack;
        Argb frameColour = kOpaqueBlack;
        double lineWidth = 0;
    };

    Rect toPixels(const RectF& rect) const;
    void fill(const Rect& area, Argb colour);
    /// Carries out the pending clear, but for an area that is about to be overwritten.
    void clearAround(const Rect& covered);

    TextureCensus census_;
    Bitmap bitmap_;
    State state_;
    std::vector<State> outerStates_;
    /// An opaque fill of everything is put off: most often a video frame covers it next.
    std::optional<Argb> pendingClear_;
    std::optional<int64_t> frameTime_;
};

} // namespace Tollerwyn::Host
