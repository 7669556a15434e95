#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/iptr.h"

#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// The decoded frames that a decoder holds until they are fetched and released, oldest first.
class HeldFrameList {
public:
    static constexpr size_t kCapacity = 10;

    /// A full list drops its oldest frame.
    void push(IPtr<IMediaSample> frame);
    /// Borrowed, or null.
    IMediaSample* newest() const { return frames_.empty() ? nullptr : frames_.back().get(); }
    /// Takes that frame out; null if it is not held.
    IPtr<IMediaSample> detach(IMediaSample* frame);
    /// Takes out the frame of that presentation time or, without one, the newest.
    IPtr<IMediaSample> take(std::optional<int64_t> presentationTime);
    void removeBefore(int64_t presentationTime);
    void clear() { frames_.clear(); }

private:
    std::vector<IPtr<IMediaSample>> frames_;
};

} // namespace Tollerwyn::Video
