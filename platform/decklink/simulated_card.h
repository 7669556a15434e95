#pragma once

#include "platform/decklink.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tollerwyn::Platform {

/// A display mode of a simulated card.
struct SimulatedMode {
    BMDDisplayMode code;
    std::wstring name;
    long width;
    long height;
    BMDTimeValue frameDuration;
    BMDTimeScale timeScale;
    BMDDisplayModeFlags flags = bmdDisplayModeColorspaceRec709;
    BMDFieldDominance fieldDominance = bmdProgressiveFrame;
    std::vector<BMDPixelFormat> pixelFormats{bmdFormat8BitYUV, bmdFormat8BitBGRA, bmdFormat10BitYUV};
};

/// From NTSC to 2160p: both standard definitions, every progressive HD rate that such a card has, 1080i60 and 2160p25.
std::vector<SimulatedMode> broadcastModes();

/// What kind of card to simulate.
struct SimulatedCardOptions {
    std::wstring name = L"Simulated Card";
    std::vector<SimulatedMode> modes = broadcastModes();
    /// What the status reports until the output has been used.
    BMDDisplayMode currentMode = bmdModeHD1080p25;
    BMDPixelFormat currentPixelFormat = bmdFormat8BitYUV;
    int minimumPreroll = 3;
    /// Copy the pixels of every displayed frame. Memory then grows with each.
    bool keepsPictures = false;
    /// The stream time moves only through advanceTo().
    bool manualClock = false;
    /// Told the stream time whenever the card is asked for it, so that another clock can keep in step with a manual
    /// one.
    std::function<void(double seconds)> onClockRead;
};

/// A frame that went out. Times are stream times in the mode's time scale.
struct DisplayedFrame {
    std::optional<BMDTimeValue> time; ///< None for a still.
    /// The time it was scheduled for: before `time` if it went out late. None for a still.
    std::optional<BMDTimeValue> scheduledTime;
    BMDDisplayMode mode;
    BMDPixelFormat pixelFormat;
    long width;
    long height;
    long rowBytes;
    std::vector<uint8_t> pixels; ///< Empty unless the card keeps pictures.
};

/// What a simulated card has counted since it was made, and its state.
struct SimulatedCardStatus {
    uint64_t shown = 0;   ///< Scheduled frames that went out, late ones included.
    uint64_t late = 0;    ///< Went out after their time.
    uint64_t dropped = 0; ///< Passed over for a newer frame.
    uint64_t starved = 0; ///< Frame periods for which nothing was scheduled, so that the last picture stayed.
    uint64_t stills = 0;
    size_t framesHeld = 0; ///< Scheduled and not yet handed back; one that is in the callback counts.
    std::optional<BMDDisplayMode> enabledMode;
    bool playing = false;
};

/// A DeckLink card without hardware. Plug it into a SimulatedDriver. Any thread may call it.
///
/// At the start of each frame period it puts out the newest frame that is due, and hands that back when the period
/// ends. As in hardware, that does not depend on how soon its thread gets to run. Completions come on that thread, and
/// a stop does not wait for them. It holds no reference to the callback; clearing the callback waits for a running
/// call.
class SimulatedCard : public IDeckLink {
public:
    virtual SimulatedCardStatus status() = 0;
    /// Oldest first, without the first `skip`.
    virtual std::vector<DisplayedFrame> displayed(size_t skip = 0) = 0;
    /// The display times of all the frames it accepted, in the order of the calls and in the mode's time scale.
    virtual std::vector<BMDTimeValue> scheduledTimes() = 0;

    /// Sets a manual clock, in the mode's time scale, and returns when the completions have been delivered.
    virtual void advanceTo(BMDTimeValue streamTime) = 0;
    /// The mode stays in the list, but can no longer be enabled.
    virtual void refuseMode(BMDDisplayMode mode) = 0;
    /// For the driver. A card that loses its connection flushes its frames and takes no more.
    virtual void setConnected(bool connected) = 0;
};

/// Null in a build against the vendor's SDK, whose interfaces are larger than what is simulated.
ComPtr<SimulatedCard> makeSimulatedCard(SimulatedCardOptions options = {});

} // namespace Tollerwyn::Platform

MORVELT_COM_ID(Tollerwyn::Platform::SimulatedCard, "0B6D2F44-7C35-4E9A-8D12-5A90E4C7B361");
