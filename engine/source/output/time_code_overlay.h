#pragma once

#include "core/source/common/time_code.h"
#include "morvelt/draw_handler.h"
#include "morvelt/iptr.h"
#include "morvelt/playback_model.h"

namespace Tollerwyn::Video {

/// Unknown unless the rate is within 0.001 of one that has a time code.
FrameRateKind frameRateKind(double framesPerSecond, bool dropFrame);

/// Writes the picture's time code in a translucent box, as the model's settings say. Without a font it draws nothing.
IPtr<IDrawHandler> createTimeCodeOverlay(IPlaybackModel& model, IHostFont* font);

} // namespace Tollerwyn::Video
