/*
 * Scans the host's fonts for each name of a fixed list in turn, and falls back on the host's first
 * font.
 */
#include "engine/source/output/host_fonts.h"

#include <span>
#include <string_view>

namespace Tollerwyn::Video {

namespace {

constexpr std::u16string_view kProportional[] = {u"Arial Unicode MS", u"Arial", u"Lucida Grande", u"MS Sans Serif",
                                                 u"Microsoft Sans Serif"};
constexpr std::u16string_view kMonospaced[] = {u"SF Mono", u"Consolas", u"Monaco",
                                               u"Menlo",   u"PT Mono",  u"Courier New"};

} // namespace

IHostFont* findFont(IHostGraphics* graphics, bool monospaced)
{
    IHostFontCollection* fonts = graphics ? graphics->getFonts() : nullptr;
    // Zero without a collection, so neither the loop nor the fallback touches a null pointer.
    const int32_t count = fonts ? fonts->count() : 0;
    using Names = std::span<const std::u16string_view>;
    // The order of the names outranks the host's: with Menlo at index 0 and Consolas at 5,
    // Consolas wins.
    for (const std::u16string_view wanted : monospaced ? Names(kMonospaced) : Names(kProportional)) {
        for (int32_t i = 0; i < count; ++i) {
            IHostFont* font = fonts->fontAt(i);
            const char16_t* name = font ? font->getName() : nullptr;
            // Compares the characters, not the pointers; the whole name must match, case included.
            if (name && name == wanted)
                return font;
        }
    }
    return count > 0 ? fonts->fontAt(0) : nullptr;
}

} // namespace Tollerwyn::Video
