#include "host/still_catcher.h"

#include "host/console.h"

#include <cmath>

namespace Tollerwyn::Host {

namespace {

using namespace std::chrono_literals;

/// The module presents a picture for every locate, late at worst, and again when a frame it gave up waiting for has
/// come: one that has not come by then never will.
constexpr auto kLongestWait = 60s;
constexpr double kSamePlace = 1e-5;

} // namespace

void StillCatcher::observe(const Presented& presented)
{
    const std::lock_guard lock(mutex_);
    const double position = presented.transport.position;
    const bool isNew = std::exchange(serial_, presented.transport.serial) != presented.transport.serial;
    if (isNew && std::abs(position - wanted_) < kSamePlace) {
        const bool isFromBefore = shownBefore_ && shownBefore_->second == presented.frameTime &&
                                  std::abs(shownBefore_->first - wanted_) >= kSamePlace;
        caught_.push_back({presented.picture, isFromBefore ? std::nullopt : presented.frameTime,
                           !presented.frameTime && drewFrameBefore_});
    }
    if (presented.frameTime)
        shownLast_ = {position, *presented.frameTime};
    drewFrameLast_ = presented.frameTime.has_value();
}

std::optional<Bitmap> StillCatcher::capture(Transport& transport, Window& window, double position, int64_t frame)
{
    locate(transport, position);
    for (bool mayCome = false;;) {
        std::optional<Still> still = next(window, kLongestWait);
        if (!still)
            return std::nullopt;
        if (isPictureOf(*still, frame))
            return std::move(still->picture);
        // A picture without the frame is the module's answer, unless it was drawn because the module tired of
        // waiting: then the still is drawn again when the frame comes, or when its decode ends without it. Which of
        // the two it is, the picture does not say however long it took, so the decoder is asked whether the frame
        // comes at all.
        if (still->isWithoutPicture || mayCome || !decodes_(frame))
            return std::nullopt;
        mayCome = true;
    }
}

void StillCatcher::locate(Transport& transport, double position)
{
    {
        const std::lock_guard lock(mutex_);
        wanted_ = position;
        caught_.clear();
        shownBefore_ = shownLast_;
        drewFrameBefore_ = drewFrameLast_;
    }
    transport.locate(position);
}

std::optional<StillCatcher::Still> StillCatcher::next(Window& window, Clock::duration patience)
{
    for (const Clock::time_point deadline = Clock::now() + patience; !wasInterrupted() && Clock::now() < deadline;) {
        window.waitForEvents(1ms);
        const std::lock_guard lock(mutex_);
        if (!caught_.empty()) {
            Still still = std::move(caught_.front());
            caught_.pop_front();
            return still;
        }
    }
    return std::nullopt;
}

bool StillCatcher::isPictureOf(const Still& still, int64_t frame)
{
    return still.frameTime && frameOfTime_.try_emplace(*still.frameTime, frame).first->second == frame;
}

} // namespace Tollerwyn::Host
