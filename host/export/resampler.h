#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Tollerwyn::Host {

/// Changes the rate of interleaved sound with a windowed sinc, and does not delay it. Equal rates pass unchanged.
class Resampler {
public:
    /// Fills the whole span with the next frames.
    using Input = std::function<void(std::span<float>)>;

    Resampler(size_t channels, double inputRate, double outputRate, Input input);

    void read(std::span<float> frames);

private:
    float weightAt(double distance) const;

    const size_t channels_;
    const double step_;   ///< Input frames per output frame.
    const double cutoff_; ///< As a part of the input's bandwidth.
    const int64_t reach_; ///< Input frames to each side that count.
    const Input input_;
    std::vector<float> kernel_;
    std::vector<float> held_;
    int64_t firstHeld_;
    int64_t framesMade_ = 0;
};

} // namespace Tollerwyn::Host
