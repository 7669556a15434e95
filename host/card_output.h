#pragma once

#include "host/player.h"

namespace Tollerwyn::Host {

/// The player's outputs to video cards, in the order of their arrival.
std::vector<IPtr<IVideoOutputSettings>> cardOutputsOf(const Player& player);

/// The label that asks for the card's modes to be listed, in place of one of them.
inline constexpr char kListModes[] = "list";

/// A simulated card that is plugged in, and enabled as an output of the player, while this lives.
class CardOutput {
public:
    /// Called for each picture that is drawn for the card, on the drawing thread, with what it was drawn for (a still,
    /// unless `frame.running`; the place of the transport that it shows) and the presentation time of the video frame
    /// in it.
    using Observer = std::function<void(const FrameRef& frame, std::optional<int64_t> frameTime)>;

    /// What to show: the mode whose label begins with `label`, which refuses a beginning of more than one display
    /// mode's labels, and of one mode's pixel formats takes the first; else, for video of that size and rate, a mode of
    /// both, then of its rate, then of its size at the nearest rate at or above its own; else the one that the card
    /// prefers.
    struct Wish {
        std::string label;
        Size size;
        double frameRate = 0;
    };

    CardOutput(const Application& application, const Player& player, const Wish& wish, Observer observer = {});
    ~CardOutput();
    CardOutput(const CardOutput&) = delete;
    CardOutput& operator=(const CardOutput&) = delete;

    Platform::SimulatedCard& card() const { return *card_; }
    /// The label of the mode that it shows.
    const std::string& mode() const { return mode_; }
    /// The card's own description of the mode that it shows.
    Platform::SimulatedMode shownMode() const;
    /// The labels of all its modes.
    const std::vector<std::string>& modes() const { return modes_; }

private:
    Platform::SimulatedDriver& driver_;
    const Platform::ComPtr<Platform::SimulatedCard> card_ = Platform::makeSimulatedCard();
    std::string mode_;
    std::vector<std::string> modes_;
};

} // namespace Tollerwyn::Host
