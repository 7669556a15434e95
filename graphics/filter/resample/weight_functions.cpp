/*
 * Gives the weight of an input by its distance from the output's centre: a box, a triangle, three
 * windowed sincs that share lanczos(), and a cubic in two pieces.
 */
#include "graphics/filter/resample/weight_functions.h"

#include <cmath>

// Precision and order of evaluation decide the last bit of a weight, and through it the pixels. Do not rearrange.

namespace Tollerwyn::Graphics::Resample {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThirdOfPi = 1.0471976f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kPiSquared = 9.869605f;

float lanczos(float x, float lobes, float piOverLobes)
{
    if (x <= -lobes || x >= lobes)
        return 0.0f;
    // The quotient below would be 0 / 0 here; its limit is 1.
    if (x == 0.0f)
        return 1.0f;
    return (lobes * std::sin(x * kPi)) * std::sin(x * piOverLobes) / (x * x * kPiSquared);
}

} // namespace

float boxFilter(float x)
{
    // Half open, so that of two inputs at -0.5 and 0.5 only one counts.
    return x >= -0.5f && x < 0.5f ? 1.0f : 0.0f;
}

float triangleFilter(float x)
{
    const float a = std::abs(x);
    return a <= 1.0f ? 1.0f - a : 0.0f;
}

float lanczos2Filter(float x)
{
    return lanczos(x, 2.0f, kHalfPi);
}

float lanczos3Filter(float x)
{
    return lanczos(x, 3.0f, kThirdOfPi);
}

float lanczos4Filter(float x)
{
    return lanczos(x, 4.0f, kQuarterPi);
}

float catmullRomFilter(float x)
{
    const float a = std::abs(x);
    if (a >= 2.0f)
        return 0.0f;
    if (a <= 1.0f)
        return (1.5f * a - 2.5f) * a * a + 1.0f;
    // Meets the inner piece at a = 1, where both are 0.
    return ((-0.5f * a + 2.5f) * a - 4.0f) * a + 2.0f;
}

} // namespace Tollerwyn::Graphics::Resample
