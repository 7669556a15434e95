#pragma once

#include "platform/compute_program.h"

namespace Tollerwyn::Video {

/// The compute shaders of the shaders/ folder, which turn an RGB texture into YCbCr.
extern const Platform::ComputeProgram kPackedProgram;
extern const Platform::ComputeProgram kV210Program;
extern const Platform::ComputeProgram kPlanarProgram;

} // namespace Tollerwyn::Video
