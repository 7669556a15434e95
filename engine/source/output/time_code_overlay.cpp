/*
 * Draws the time code of the current frame over the picture. The overlay listens to the playback
 * model and keeps its settings under a lock; each draw takes one copy of them, measures the box,
 * and scales box and text together about the anchor that the model gives as fractions of the
 * picture. It draws nothing while hidden, without a font, or at a frame rate that has no time
 * code.
 */
#include "engine/source/output/time_code_overlay.h"

#include "base/lock.h"
#include "engine/source/output/drawing_block.h"
#include "morvelt/implements.h"

#include <cmath>

namespace Tollerwyn::Video {

namespace {

constexpr double kFontSize = 32.0;
/// As a fraction of the picture's height.
constexpr double kBoxHeight = 0.066;
constexpr double kLeftMargin = 2.0;
constexpr Argb kBoxColour = 0x801E1E1E;
constexpr Argb kBoxFrameColour = 0x80FFFFFF;
constexpr Argb kTextColour = 0xB4FFFFFF;

/// How much of the box lies before its anchor: near an edge of the picture it reaches inwards.
double shareBeforeAnchor(double position)
{
    // At 0.1 the box starts at its anchor, at 0.9 it ends there, and from 0.25 to 0.75, both
    // included, it is centred on it.
    return position < 0.25 ? 0.0 : position > 0.75 ? 1.0 : 0.5;
}

class TimeCodeOverlay final : public Implements<IDrawHandler>, private IPlaybackModelListener {
public:
    TimeCodeOverlay(IPlaybackModel& model, IHostFont* font)
        : model_(&model), font_(adopt(font ? font->createSized(kFontSize, 0) : nullptr))
    {
        // After registering, the overlay feeds its own listener methods with the model's present
        // values, so first values and later changes take the same path.
        model.addListener(this);
        PointF position;
        model.getTimeCodePosition(&position);
        timeCodeChanged(model.isTimeCodeShown(), &position);
        frameRateChanged(model.getFrameRate(), model.getFrameRateFlag());
    }

    // The model holds a plain pointer to this listener, so it must be taken off before the object
    // goes. The reference in `model_` keeps the model alive until then.
    ~TimeCodeOverlay() override { model_->removeListener(this); }

    void draw(const DrawContext* context) override
    {
        // One copy for the whole draw: shown, position and kind belong together, and the lock is
        // free while the target is called.
        const auto [shown, position, kind] = snapshot();
        if (!shown || !font_ || kind == FrameRateKind::Unknown)
            return;
        const SizeF box = measure(kind);
        // Written this way round so that NaN is turned away as well as zero; the height is a
        // divisor below.
        if (!(box.height > 0))
            return;
        const PointF anchor{context->size.width * position.x, context->size.height * position.y};
        // In a 1920 x 1080 picture, position (0.5, 0.9) puts the anchor at (960, 972). A box of
        // 300 x 40 then has its corner at 960 - 150 = 810 and 972 - 40 = 932.
        const RectF text{anchor.x - box.width * shareBeforeAnchor(position.x),
                         anchor.y - box.height * shareBeforeAnchor(position.y), box.width, box.height};
        const RectF background{text.x - kLeftMargin, text.y, text.width + kLeftMargin, text.height};
        // Brings the box to a fixed share of the picture's height, whatever the font measured:
        // 1080 * 0.066 / 40 gives 1.782.
        const double scale = context->size.height * kBoxHeight / box.height;
        // The translation a - scale * a leaves the anchor where it is, so scaling does not move a
        // box away from the edge it is aligned to.
        const AffineTransform aboutAnchor{scale, 0, 0, scale, anchor.x - scale * anchor.x, anchor.y - scale * anchor.y};

        IHostDrawTarget& target = *context->target;
        const DrawingBlock block(target);
        target.setTransform(&aboutAnchor);
        target.setFillColour(kBoxColour);
        target.setFrameColour(kBoxFrameColour);
        target.setLineWidth(0);
        target.fillRect(&background, FillMode::FillAndFrame);
        target.drawText(formatTimeCode(kind, context->frame.position).c_str(), &text, font_.get(), kTextColour,
                        TextAlignment::Centred);
    }

private:
    struct Settings {
        bool shown = false;
        PointF position;
        FrameRateKind kind = FrameRateKind::Unknown;
    };

    void frameRateChanged(double framesPerSecond, bool dropFrame) override
    {
        const FGuard guard(lock_);
        settings_.kind = frameRateKind(framesPerSecond, dropFrame);
    }

    void timeCodeChanged(bool shown, const PointF* position) override
    {
        const FGuard guard(lock_);
        settings_.shown = shown;
        // Null keeps the position from before.
        if (position)
            settings_.position = *position;
    }

    Settings snapshot()
    {
        const FGuard guard(lock_);
        return settings_;
    }

    /// With zeros, so that the box keeps its width as the digits change.
    SizeF measure(FrameRateKind kind) const
    {
        FontMetrics metrics;
        font_->getMetrics(&metrics);
        SizeF size{0, metrics.ascent + metrics.descent};
        font_->measureText(std::u16string(frameRateRow(kind).zeroText).c_str(), &size);
        // Only the width comes from the measured text; the height is that of a line of the font.
        return {size.width, metrics.ascent + metrics.descent};
    }

    const IPtr<IPlaybackModel> model_;
    const IPtr<IHostSizedFont> font_;
    FLock lock_;
    Settings settings_;
};

} // namespace

FrameRateKind frameRateKind(double framesPerSecond, bool dropFrame)
{
    using enum FrameRateKind;
    // 29.97 and 30 stand here twice, and the drop-frame flag picks between the two entries.
    constexpr std::pair<double, FrameRateKind> kRates[] = {{23.976, Fps23_98}, {24, Fps24},       {24.975, Fps24_98},
                                                           {25, Fps25},        {29.97, Fps29_97}, {29.97, Fps29_97Drop},
                                                           {30, Fps30},        {30, Fps30Drop},   {50, Fps50},
                                                           {59.94, Fps59_94},  {60, Fps60}};
    for (const auto& [rate, kind] : kRates) {
        // The tolerance lets exact fractions match: 30000/1001 is about 29.97003. A drop-frame
        // flag at any rate other than 29.97 or 30 matches nothing, so 25 with the flag is
        // `Unknown`.
        if (std::abs(framesPerSecond - rate) <= 0.001 && dropFrame == (kind == Fps29_97Drop || kind == Fps30Drop))
            return kind;
    }
    return Unknown;
}

IPtr<IDrawHandler> createTimeCodeOverlay(IPlaybackModel& model, IHostFont* font)
{
    return makeObject<TimeCodeOverlay>(model, font);
}

} // namespace Tollerwyn::Video
