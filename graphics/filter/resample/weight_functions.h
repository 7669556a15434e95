#pragma once

namespace Tollerwyn::Graphics::Resample {

/// The weight of an input sample whose centre lies `x` samples from that of the output.
using WeightFunction = float (*)(float x);

float boxFilter(float x);
float triangleFilter(float x);
float lanczos2Filter(float x);
float lanczos3Filter(float x);
float lanczos4Filter(float x);
float catmullRomFilter(float x);

} // namespace Tollerwyn::Graphics::Resample
