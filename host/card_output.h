#pragma once

#include "host/player.h"

namespace Tollerwyn::Host {

/// The player's outputs to video cards, in the order of their arrival.
std::vector<IPtr<IVideoOutputSettings>> cardOutputsOf(const Player& player);

/// A simulated card that is plugged in, and enabled as an output of the player, while this lives.
class CardOutput {
public:
    /// Called for each picture that is drawn for the card, on the drawing thread, with the presentation time of the
    /// video frame in it.
    using Observer = std::function<void(std::optional<int64_t> frameTime)>;

    /// Takes the first mode whose label begins with `mode`, or for an empty text the one that the card prefers.
    CardOutput(const Application& application, const Player& player, const std::string& mode, Observer observer = {});
    ~CardOutput();
    CardOutput(const CardOutput&) = delete;
    CardOutput& operator=(const CardOutput&) = delete;

    Platform::SimulatedCard& card() const { return *card_; }

private:
    Platform::SimulatedDriver& driver_;
    const Platform::ComPtr<Platform::SimulatedCard> card_ = Platform::makeSimulatedCard();
};

} // namespace Tollerwyn::Host
