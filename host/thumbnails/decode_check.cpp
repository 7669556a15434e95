#include "host/thumbnails/decode_check.h"

#include "host/thumbnails/thumbnail_maker.h"

#include <algorithm>

namespace Tollerwyn::Host {

namespace {

/// Small, as only whether a frame decodes is asked.
constexpr int32_t kCheckHeight = 32;

} // namespace

DecodeCheck::DecodeCheck(const Application& application, const VideoStream& video, int64_t first, int64_t end)
    : thread_([this, &application, video, first, end] { run(application, video, first, end); })
{}

DecodeCheck::~DecodeCheck()
{
    stopped_ = true;
    thread_.join();
}

void DecodeCheck::run(const Application& application, const VideoStream& video, int64_t first, int64_t end)
{
    const double aspect = static_cast<double>(video.displaySize.width) / std::max(video.displaySize.height, 1);
    const Size size{std::max(2, static_cast<int32_t>(aspect * kCheckHeight)), kCheckHeight};
    try {
        const ThumbnailMaker maker(application, video, size);
        for (int64_t frame = first; frame < end; ++frame) {
            if (stopped_ || frame > INT32_MAX || adopt(maker.factory().getFrame(static_cast<int32_t>(frame))))
                return;
        }
        failedOnEvery_ = first < end;
    } catch (const std::exception&) {
        // A stream that the thumbnails cannot open says nothing of the player's decoder.
    }
}

} // namespace Tollerwyn::Host
