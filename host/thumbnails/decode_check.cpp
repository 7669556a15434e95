/*
 * Tries a range of frames on a thread that starts with the object, and sets the verdict only when
 * the loop ends without a frame.
 */
#include "host/thumbnails/decode_check.h"

#include "host/thumbnails/thumbnail_maker.h"

namespace Tollerwyn::Host {

// The thread uses the application and the stream by reference, so both must outlive this object.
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
    try {
        const ThumbnailMaker maker = ThumbnailMaker::forChecks(application, video);
        for (int64_t frame = first; frame < end; ++frame) {
            if (stopped_ || frame > INT32_MAX || adopt(maker.factory().getFrame(static_cast<int32_t>(frame))))
                return;
        }
        // An empty range proves nothing and leaves the verdict false.
        failedOnEvery_ = first < end;
    } catch (const std::exception&) {
        // A stream that the thumbnails cannot open says nothing of the player's decoder.
    }
}

} // namespace Tollerwyn::Host
