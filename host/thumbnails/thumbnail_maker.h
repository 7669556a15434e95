#pragma once

#include "host/graphics/bitmap.h"
#include "host/media_file.h"
#include "morvelt/thumbnail_factory.h"

#include <optional>

namespace Tollerwyn::Host {

/// The module's thumbnail factory, opened on a stream.
class ThumbnailMaker {
public:
    /// Throws if the stream cannot be decoded to that size.
    ThumbnailMaker(const Application& application, const VideoStream& video, Size size);
    /// Of small thumbnails, for asking only whether frames decode.
    static ThumbnailMaker forChecks(const Application& application, const VideoStream& video);

    IThumbnailFactory& factory() const { return *factory_; }
    /// Empty if the frame cannot be decoded.
    std::optional<Bitmap> picture(int32_t frameIndex) const;

private:
    IPtr<IThumbnailFactory> factory_;
};

} // namespace Tollerwyn::Host
