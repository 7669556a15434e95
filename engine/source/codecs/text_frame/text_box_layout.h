#pragma once

#include "morvelt/host_graphics.h"
#include "morvelt/iptr.h"

#include <string>
#include <vector>

namespace Tollerwyn::Video {

/// One line of text and where it goes.
struct TextLine {
    std::u16string text;
    RectF rect;
    TextAlignment alignment = TextAlignment::Centred;
};

/// Breaks a text into at most four lines of its box's width and height. The last line keeps whatever is left over.
class TextBoxLayout {
public:
    /// `size` is that of the whole drawing. Without a font nothing can be measured, so every text stays one line.
    TextBoxLayout(IHostSizedFont* font, Size size) : font_(font), size_(size) {}

    /// The first line lies in the box, and the others right below it.
    const std::vector<TextLine>& layoutLeft(const TextLine& box);
    /// A text that is broken is spread evenly over the drawing's height.
    const std::vector<TextLine>& layoutJustified(const TextLine& box);

private:
    int64_t lineHeight() const { return static_cast<int64_t>(lines_.front().rect.height); }
    int64_t remainingHeight() const { return size_.height - std::ssize(lines_) * lineHeight(); }
    void wrap(const TextLine& box);
    bool wrapLastLine();
    std::u16string splitLine(std::u16string& text, double width) const;
    double widthOf(const std::u16string& text) const;

    const IPtr<IHostSizedFont> font_;
    const Size size_;
    std::vector<TextLine> lines_;
};

} // namespace Tollerwyn::Video
