#pragma once

#include "host/graphics/bitmap.h"
#include "morvelt/implements.h"

#include <memory>
#include <string>

namespace Tollerwyn::Host {

/// A TrueType file in memory.
struct FontFile {
    std::u16string name;
    std::vector<uint8_t> bytes;
};

/// A few typefaces of the system, one of even width first. Each platform has its own way to them.
std::vector<FontFile> loadSystemFonts();

IPtr<IHostFontCollection> createFontCollection(std::vector<FontFile> files);

struct Typeface;

/// The sized font that our collection makes. Its size is the height of the em square.
class SizedFont final : public Implements<IHostSizedFont> {
public:
    static constexpr InterfaceId<SizedFont> iid{"0E7C5A31-92B8-4F6D-8C14-3A9D60B7E5F2"};

    SizedFont(std::shared_ptr<const Typeface> typeface, double size);

    Result getMetrics(FontMetrics* metrics) override;
    Result measureText(const char16_t* text, SizeF* size) override;

    /// Draws one line, magnified by `zoom`, with its top left corner at that pixel position.
    void draw(std::u16string_view text, PointF topLeft, double zoom, Argb colour, Bitmap& target,
              const Rect& clip) const;

protected:
    void* findInterface(const Uid& id) override { return id == iid ? this : Implements::findInterface(id); }

private:
    std::shared_ptr<const Typeface> typeface_;
    /// Logical units for each unit of the font's design grid.
    double scale_;
};

} // namespace Tollerwyn::Host
