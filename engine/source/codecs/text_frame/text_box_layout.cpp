/*
 * Breaks a text into lines by repeatedly splitting the last one, then places them either below
 * each other or spread over the height. Both layouts rebuild the same list and answer a reference
 * to it, so a result holds only until the next layout call or the end of the object.
 */
#include "engine/source/codecs/text_frame/text_box_layout.h"

namespace Tollerwyn::Video {

const std::vector<TextLine>& TextBoxLayout::layoutLeft(const TextLine& box)
{
    wrap(box);
    for (int64_t index = 1; index < std::ssize(lines_); ++index)
        lines_[index].rect.y = box.rect.y + static_cast<double>(index * lineHeight());
    return lines_;
}

const std::vector<TextLine>& TextBoxLayout::layoutJustified(const TextLine& box)
{
    wrap(box);
    const int64_t count = std::ssize(lines_);
    // There is one more gap than lines, above, between and below them. Three lines of 90 in a
    // height of 1080 leave 810, so the gap is 202 and the lines start at 202, 494 and 786.
    const int64_t gap = remainingHeight() / (count + 1);
    for (int64_t index = 0; count > 1 && index < count; ++index)
        lines_[index].rect.y = static_cast<double>((lineHeight() + gap) * index + gap);
    return lines_;
}

void TextBoxLayout::wrap(const TextLine& box)
{
    constexpr size_t kMostLines = 4;
    lines_ = {box};
    while (lines_.size() < kMostLines && wrapLastLine()) {
    }
}

bool TextBoxLayout::wrapLastLine()
{
    TextLine& last = lines_.back();
    if (!(widthOf(last.text) > last.rect.width))
        return false;
    if (remainingHeight() <= 0) {
        last.alignment = TextAlignment::Centred;
        return false;
    }
    // The new line is complete before push_back can move the list, so `last` is still valid while
    // it is read.
    lines_.push_back({splitLine(last.text, last.rect.width), last.rect, last.alignment});
    return true;
}

/// Cuts the text after the last word that fits, or else within the first word, and answers the rest.
std::u16string TextBoxLayout::splitLine(std::u16string& text, double width) const
{
    size_t split = 0;
    for (size_t space = text.find(u' ', 1); space != text.npos && !(widthOf(text.substr(0, space)) > width);
         space = text.find(u' ', space + 1))
        split = space;

    if (split > 0) {
        text.erase(split, 1);
    } else if (const double share = width / widthOf(text); share > 0 && share < 1) {
        // Cuts in proportion to the width: 20 units measuring 200 in a width of 50 are cut at 5.
        // If that falls on the second half of a surrogate pair, the cut moves back by one to keep
        // the pair whole.
        split = static_cast<size_t>(static_cast<double>(text.size()) * share);
        const bool isInsideCharacter = split > 0 && text[split] >= 0xDC00 && text[split] <= 0xDFFF;
        split -= isInsideCharacter;
    }
    std::u16string tail = text.substr(split);
    text.resize(split);
    return tail;
}

/// What cannot be measured counts as fitting.
double TextBoxLayout::widthOf(const std::u16string& text) const
{
    SizeF size;
    return font_ && font_->measureText(text.c_str(), &size) == Result::Ok ? size.width : 0;
}

} // namespace Tollerwyn::Video
