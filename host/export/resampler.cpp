/*
 * Converts the sample rate by summing, for each output frame, the nearby input frames weighted by
 * a tabulated sinc. Input is pulled through a callback as read() needs it, and the frames that the
 * next call still needs are kept between calls. Calls must therefore follow each other in stream
 * order.
 */
#include "host/export/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tollerwyn::Host {

namespace {

constexpr int kLobes = 24;
constexpr int kStepsPerLobe = 256;
/// The filter's slope lies in the rest.
constexpr double kBandKept = 0.92;

/// One half of a sinc under a Blackman window.
std::vector<float> makeKernel()
{
    // The first entry stays 1, the limit of sin(x)/x, which cannot be computed at 0. At the last
    // one the window has fallen to 0.42 - 0.5 + 0.08 = 0, so the filter ends without a jump.
    std::vector<float> kernel(kLobes * kStepsPerLobe + 1, 1.0F);
    for (size_t i = 1; i < kernel.size(); ++i) {
        const double x = std::numbers::pi * static_cast<double>(i) / kStepsPerLobe;
        const double window = 0.42 + 0.5 * std::cos(x / kLobes) + 0.08 * std::cos(2 * x / kLobes);
        kernel[i] = static_cast<float>(std::sin(x) / x * window);
    }
    return kernel;
}

} // namespace

// The members are initialised in the order of their declaration, each from those before it. From
// 48000 to 44100 the step is 1.088, the cutoff 0.845 and the reach 29. The buffer starts with that
// many silent frames, standing before frame 0.
Resampler::Resampler(size_t channels, double inputRate, double outputRate, Input input)
    : channels_(channels), step_(inputRate / outputRate), cutoff_(kBandKept / std::max(step_, 1.0)),
      reach_(static_cast<int64_t>(std::ceil(kLobes / cutoff_))), input_(std::move(input)), kernel_(makeKernel()),
      held_(reach_ * channels), firstHeld_(-reach_)
{}

void Resampler::read(std::span<float> frames)
{
    if (step_ == 1)
        return input_(frames);
    const auto positionOf = [&](int64_t frame) { return static_cast<double>(frame) * step_; };
    const int64_t end = framesMade_ + static_cast<int64_t>(frames.size() / channels_);
    const size_t alreadyHeld = held_.size();
    // With step 2 and reach 53, a first read of 100 frames needs input frames -53 to 253. That
    // makes 307, of which 53 are held, so 254 are asked for. Afterwards 200 are dropped and 107
    // remain.
    held_.resize((static_cast<int64_t>(positionOf(end)) + reach_ + 1 - firstHeld_) * channels_);
    input_(std::span(held_).subspan(alreadyHeld));

    std::ranges::fill(frames, 0.0F);
    for (float* made = frames.data(); framesMade_ < end; ++framesMade_, made += channels_) {
        const double position = positionOf(framesMade_);
        const auto centre = static_cast<int64_t>(position);
        for (int64_t frame = centre - reach_; frame <= centre + reach_; ++frame) {
            const float weight = weightAt(static_cast<double>(frame) - position);
            for (size_t channel = 0; channel < channels_; ++channel)
                made[channel] += weight * held_[(frame - firstHeld_) * channels_ + channel];
        }
    }
    const int64_t firstNeeded = static_cast<int64_t>(positionOf(end)) - reach_;
    held_.erase(held_.begin(), held_.begin() + (firstNeeded - firstHeld_) * static_cast<int64_t>(channels_));
    firstHeld_ = firstNeeded;
}

float Resampler::weightAt(double distance) const
{
    const double place = std::abs(distance) * cutoff_ * kStepsPerLobe;
    const auto index = static_cast<size_t>(place);
    if (index + 1 >= kernel_.size())
        return 0;
    const double between = place - static_cast<double>(index);
    // The cutoff stretches the sinc, so it must also lower it by the same factor to keep the
    // volume.
    return static_cast<float>(cutoff_ * (kernel_[index] + between * (kernel_[index + 1] - kernel_[index])));
}

} // namespace Tollerwyn::Host
