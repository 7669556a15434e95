#pragma once

#include "host/player.h"
#include "host/transport.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace Tollerwyn::Host {

/// Takes the pictures that a view of the player presents for frames, as a user who locates each frame and waits for
/// it would. The view's observer passes each picture to `observe`.
class StillCatcher {
public:
    /// Whether a frame can be decoded, as the decoder itself says, however long that takes.
    using DecodeVerdict = std::function<bool(int64_t frame)>;

    explicit StillCatcher(DecodeVerdict decodes) : decodes_(std::move(decodes)) {}

    /// On the presenting thread.
    void observe(const Presented& presented);

    /// Locates the transport at the frame's place, and answers the player's picture of that frame. Empty where the
    /// frame has none, and where the user interrupts.
    std::optional<Bitmap> capture(Transport& transport, Window& window, double position, int64_t frame);

private:
    using Clock = std::chrono::steady_clock;

    /// The first picture drawn for a locate.
    struct Still {
        Bitmap picture;
        /// Empty if it shows no frame, or the frame that was shown before the locate.
        std::optional<int64_t> frameTime;
        /// Drawn without a frame where one was drawn before: the module's answer that the frame has none. Where no
        /// frame was drawn before, a picture without one may also be drawn because the module tired of waiting, and
        /// it draws the still again when the frame comes.
        bool isWithoutPicture = false;
    };

    void locate(Transport& transport, double position);
    /// Empty if the user interrupts, or if nothing is presented for that long.
    std::optional<Still> next(Window& window, Clock::duration patience);
    bool isPictureOf(const Still& still, int64_t frame);

    const DecodeVerdict decodes_;
    /// Without its frame the module draws the one before again, which shows in the frame's time.
    std::map<int64_t, int64_t> frameOfTime_;

    std::mutex mutex_;
    uint64_t serial_ = 0;
    double wanted_ = -1;
    std::deque<Still> caught_;
    /// The position and the frame time of a picture.
    std::optional<std::pair<double, int64_t>> shownLast_, shownBefore_;
    /// Whether the last picture drawn, and the last before the locate, showed a frame.
    bool drewFrameLast_ = false, drewFrameBefore_ = false;
};

} // namespace Tollerwyn::Host
