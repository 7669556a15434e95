#include "host/graphics/fonts.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <cmath>

namespace Tollerwyn::Host {

/// A parsed font file; lengths are in units of its design grid.
struct Typeface {
    FontFile file;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;

    int advanceOf(char16_t character) const
    {
        int advance = 0;
        stbtt_GetCodepointHMetrics(&info, character, &advance, nullptr);
        return advance;
    }
};

namespace {

class Font final : public Implements<IHostFont> {
public:
    explicit Font(std::shared_ptr<const Typeface> typeface) : typeface_(std::move(typeface)) {}

    const char16_t* getName() override { return typeface_->file.name.c_str(); }

    IHostSizedFont* createSized(double size, uint32_t) override
    {
        return size > 0 ? makeObject<SizedFont>(typeface_, size).take() : nullptr;
    }

private:
    std::shared_ptr<const Typeface> typeface_;
};

class FontCollection final : public Implements<IHostFontCollection> {
public:
    void add(FontFile file)
    {
        auto typeface = std::make_shared<Typeface>(Typeface{std::move(file)});
        const std::vector<uint8_t>& bytes = typeface->file.bytes;
        if (bytes.empty() || !stbtt_InitFont(&typeface->info, bytes.data(), 0))
            return;
        stbtt_GetFontVMetrics(&typeface->info, &typeface->ascent, &typeface->descent, &typeface->lineGap);
        fonts_.push_back(makeObject<Font>(std::move(typeface)));
    }

    int32_t count() override { return static_cast<int32_t>(fonts_.size()); }
    IHostFont* fontAt(int32_t index) override { return index >= 0 && index < count() ? fonts_[index].get() : nullptr; }

private:
    std::vector<IPtr<Font>> fonts_;
};

} // namespace

IPtr<IHostFontCollection> createFontCollection(std::vector<FontFile> files)
{
    IPtr<FontCollection> collection = makeObject<FontCollection>();
    for (FontFile& file : files)
        collection->add(std::move(file));
    return collection;
}

SizedFont::SizedFont(std::shared_ptr<const Typeface> typeface, double size)
    : typeface_(std::move(typeface)), scale_(size * stbtt_ScaleForMappingEmToPixels(&typeface_->info, 1.0F))
{}

Result SizedFont::getMetrics(FontMetrics* metrics)
{
    metrics->ascent = typeface_->ascent * scale_;
    metrics->descent = -typeface_->descent * scale_;
    metrics->leading = typeface_->lineGap * scale_;
    return Result::Ok;
}

Result SizedFont::measureText(const char16_t* text, SizeF* size)
{
    size->width = 0;
    for (const char16_t character : std::u16string_view(text))
        size->width += typeface_->advanceOf(character) * scale_;
    return Result::Ok;
}

void SizedFont::draw(std::u16string_view text, PointF topLeft, double zoom, Argb colour, Bitmap& target,
                     const Rect& clip) const
{
    const stbtt_fontinfo& info = typeface_->info;
    const auto scale = static_cast<float>(scale_ * zoom);
    const auto baseline = static_cast<int>(std::lround(topLeft.y + typeface_->ascent * scale));
    std::vector<uint8_t> coverage;
    double pen = topLeft.x;
    for (const char16_t character : text) {
        const auto shift = static_cast<float>(pen - std::floor(pen));
        int left, top, right, bottom;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, character, scale, scale, shift, 0, &left, &top, &right, &bottom);
        const Rect box{static_cast<int>(std::floor(pen)) + left, baseline + top, right - left, bottom - top};
        pen += typeface_->advanceOf(character) * scale;
        const Rect area = intersection(box, clip);
        if (area.isEmpty())
            continue;
        coverage.resize(static_cast<size_t>(box.width) * box.height);
        stbtt_MakeCodepointBitmapSubpixel(&info, coverage.data(), box.width, box.height, box.width, scale, scale, shift,
                                          0, character);
        for (int32_t y = area.y; y < area.y + area.height; ++y) {
            for (int32_t x = area.x; x < area.x + area.width; ++x) {
                const int alpha = coverage[(y - box.y) * box.width + x - box.x] * alphaOf(colour) / 255;
                target.row(y)[x] = blend(target.at(x, y), colour, alpha);
            }
        }
    }
}

} // namespace Tollerwyn::Host
