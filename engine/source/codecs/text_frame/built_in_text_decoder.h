#pragma once

#include "engine/source/frameworks/video_decoder.h"
#include "morvelt/iptr.h"

namespace Tollerwyn {
class StringObject;
}

namespace Tollerwyn::Video {

/// A stand-in for a decoder that could not be made: it answers every sample with one picture of the stream's display
/// size that shows the message, whatever output was asked for. Null without the host's graphics.
IPtr<IVideoDecoder> createBuiltInTextDecoder(IUnknown* context, StringObject* message, IMediaAttributes* format,
                                             IMediaAttributes* output);

} // namespace Tollerwyn::Video
