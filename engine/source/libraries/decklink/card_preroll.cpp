/*
 * Keeps the preroll pictures drawn after a still and hands them to a start only if place and
 * offset are exactly those of the latest still.
 */
#include "engine/source/libraries/decklink/card_preroll.h"

namespace Tollerwyn::Video {

uint64_t CardPreroll::followStill(double position, double offset, int32_t count)
{
    ahead_ = {++stills_, position, offset, {}, 0};
    ahead_.frames.resize(static_cast<size_t>(count));
    return stills_;
}

CardPreroll::Ahead CardPreroll::ahead(uint64_t still) const
{
    if (ahead_.still != still || ahead_.frames.empty())
        return Ahead::Nothing;
    return ahead_.frames[0] ? Ahead::Closed : Ahead::AfterTheStill;
}

void CardPreroll::keep(size_t index, ComPtr<DeckLinkMemoryFrame> frame)
{
    ahead_.frames[index] = std::move(frame);
    ++ahead_.drawn;
}

std::vector<ComPtr<DeckLinkMemoryFrame>> CardPreroll::takeFor(double position, double offset)
{
    // The exchange empties the store before the test, so pictures that do not fit are dropped as
    // well and cannot serve a later start.
    DrawnAhead taken = std::exchange(ahead_, {});
    const bool fits = taken.still == stills_ && taken.position == position && taken.offset == offset;
    return fits ? std::move(taken.frames) : std::vector<ComPtr<DeckLinkMemoryFrame>>{};
}

} // namespace Tollerwyn::Video
