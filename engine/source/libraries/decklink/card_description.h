#pragma once

#include "morvelt/video_output.h"
#include "platform/decklink.h"

#include <string>
#include <vector>

namespace Tollerwyn::Video {

/// A display mode of a card, in one pixel format.
struct DeckLinkModeInfo {
    std::u16string label;
    BMDDisplayMode displayMode;
    BMDPixelFormat pixelFormat;
    PixelFormat hostFormat;
    Size size;
    BMDTimeValue frameDuration; ///< Both are positive.
    BMDTimeScale timeScale;
    FieldDominance fieldDominance;
    ColorCodes colorCodes;

    /// As the host sees it. The record points to the label.
    DisplayMode record() const;
};

/// The key by which a host stores a mode.
Uid deckLinkModeId(BMDDisplayMode displayMode, BMDPixelFormat pixelFormat);

/// What a card says about itself.
struct CardDescription {
    std::u16string name;
    int64_t minimumPreroll = 0;
    /// In the card's order, each once.
    std::vector<DeckLinkModeInfo> modes;
    /// What it last sent, which need not be one of the modes.
    Uid preferredMode;
};

CardDescription describeCard(IDeckLink& device, IDeckLinkOutput& output);

} // namespace Tollerwyn::Video
