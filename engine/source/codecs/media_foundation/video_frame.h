#pragma once

#include "core/source/common/video_image.h"
#include "morvelt/iptr.h"
#include "platform/media_foundation.h"

namespace Tollerwyn::Video {

/// How a buffer holds its picture, and how to show it.
struct FrameDescription {
    Size codedSize;
    Size displaySize;   ///< Left empty, the coded size.
    Rect cleanAperture; ///< Unless it lies inside the coded size, all of that.
    ColorCodes colorCodes;
    GUID subtype{}; ///< YUY2, NV12 or YV12.
};

/// A frame gives out its planes either for reading or, in the other two modes, for writing.
enum class FrameLockMode : uint8_t { Read = 1, Write = 2, ReadWrite = 3 };

/// The picture in a buffer, without a copy. Its `size` reaches the aperture's far corner and so leaves out a decoder's
/// padding. It takes one lock at a time, and refuses it if the buffer is too small for the picture.
IPtr<IVideoImage> createMediaFoundationVideoFrame(Platform::ComPtr<IMFMediaBuffer> buffer,
                                                  const FrameDescription& description, FrameLockMode mode);

} // namespace Tollerwyn::Video
