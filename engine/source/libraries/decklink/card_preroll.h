#pragma once

#include "engine/source/libraries/decklink/memory_frame.h"

#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// The pictures that a card is given before its clock starts, one for each frame of its preroll; index 0 is the frame
/// of the place. After a still they are drawn ahead, so that a start from there need not wait for them and the card
/// starts with the transport. A start whose first tick comes before they are all drawn leaves the rest to be drawn
/// once the card runs. The handler thread's own.
class CardPreroll {
public:
    /// How far the pictures drawn ahead for the latest still have come.
    enum class Ahead {
        Nothing,       ///< None is drawn for that still: another has come since, or a stop of the card.
        AfterTheStill, ///< Those after the still's frame, in their order, from the next frame on.
        Closed,        ///< The still's own frame, drawn last or once something else came: no more is drawn ahead.
    };

    /// The frames of a start's preroll that are drawn once the card runs.
    struct Left {
        double position = 0; ///< Of the start.
        uint64_t serial = 0; ///< Of the start.
        int32_t first = 0;   ///< The index of the first of them; those after it follow.
    };

    /// Whatever made a still be drawn may have changed the pictures after it: those drawn ahead before are of no use.
    /// Answers the number of the still.
    uint64_t followStill(double position, double offset, int32_t count);
    /// Forgets the pictures drawn ahead.
    void clear() { ahead_ = {}; }

    Ahead ahead(uint64_t still) const;
    /// The index of the picture that comes next in the order, while they are drawn ahead.
    size_t next() const { return (ahead_.drawn + 1) % ahead_.frames.size(); }
    /// The timeline position of the picture at that index.
    double positionOf(size_t index, double frameSeconds) const
    {
        return ahead_.position + static_cast<double>(index) * frameSeconds;
    }
    void keep(size_t index, ComPtr<DeckLinkMemoryFrame> frame);

    /// For a start at that place: one for each frame, null where one is missing. Empty unless they follow the latest
    /// still, of that place and drawn with that offset. Nothing is left drawn ahead afterwards.
    std::vector<ComPtr<DeckLinkMemoryFrame>> takeFor(double position, double offset);

    void leave(const Left& left) { left_ = left; }
    std::optional<Left> takeLeft() { return std::exchange(left_, std::nullopt); }
    /// A new start draws its own preroll.
    void forgetLeft() { left_.reset(); }

private:
    struct DrawnAhead {
        uint64_t still = 0; ///< The still that they follow; 0 for none.
        double position = 0;
        double offset = 0;
        std::vector<ComPtr<DeckLinkMemoryFrame>> frames; ///< Null until drawn.
        size_t drawn = 0;
    };

    DrawnAhead ahead_;
    uint64_t stills_ = 0;
    std::optional<Left> left_;
};

} // namespace Tollerwyn::Video
