#include "engine/source/codecs/decoder/held_frame_list.h"

#include "core/source/common/sample_timing.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

std::optional<int64_t> presentationTimeOf(const IPtr<IMediaSample>& frame)
{
    return timesOf(frame.get()).presentationTime;
}

} // namespace

void HeldFrameList::push(IPtr<IMediaSample> frame)
{
    if (frames_.size() == kCapacity)
        frames_.erase(frames_.begin());
    frames_.push_back(std::move(frame));
}

IPtr<IMediaSample> HeldFrameList::detach(IMediaSample* frame)
{
    const auto held = std::ranges::find(frames_, frame, &IPtr<IMediaSample>::get);
    if (held == frames_.end())
        return nullptr;
    IPtr<IMediaSample> detached = std::exchange(*held, frames_.back());
    frames_.pop_back();
    return detached;
}

IPtr<IMediaSample> HeldFrameList::take(std::optional<int64_t> presentationTime)
{
    if (!presentationTime)
        return detach(newest());
    const auto held = std::ranges::find(frames_, presentationTime, presentationTimeOf);
    return held == frames_.end() ? nullptr : detach(held->get());
}

void HeldFrameList::removeBefore(int64_t presentationTime)
{
    std::erase_if(frames_, [&](const IPtr<IMediaSample>& frame) {
        return presentationTimeOf(frame).value_or(presentationTime) < presentationTime;
    });
}

} // namespace Tollerwyn::Video
