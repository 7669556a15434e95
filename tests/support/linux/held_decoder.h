#pragma once

#include "platform/media_foundation.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Tollerwyn::Test {

/// Holds the decoders' inputs when a test says so, as a decoder does that works for seconds on one sample. Any thread
/// may use it.
class DecoderHold {
public:
    /// Lets that many more inputs through, then holds the next; counts only inputs shown at or after `from`.
    void arm(int passing = 0, LONGLONG from = INT64_MIN);
    /// Lets the input that is held go, and the next `passing` after it, then holds again.
    void letThrough(int passing);
    /// Lets the input that is held go, and every one after it until the decoder gives the frame shown at that time;
    /// then holds the next.
    void letThroughUntilOutput(LONGLONG time);
    /// Lets every input through.
    void release();
    bool isHolding();
    /// The presentation times of the inputs since the last call, in the order in which they came.
    std::vector<LONGLONG> takeInputTimes();
    /// Whether a decoder has given the frame shown at that time.
    bool hasProduced(LONGLONG time);

    /// Called by the decoder with each input. Holds it for as long as the test does, however long that is: a module
    /// that waits for the decoder hangs the test, which the test runner's limit then ends.
    void pass(LONGLONG time);
    /// Called by the decoder with each frame that it gives.
    void produced(LONGLONG time);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    int passing_ = 0;
    LONGLONG from_ = INT64_MIN;
    /// While set, inputs pass until the frame of this time comes out.
    std::optional<LONGLONG> awaitedOutput_;
    bool holding_ = false;
    std::vector<LONGLONG> inputTimes_;
    std::vector<LONGLONG> outputTimes_;
};

/// Lets every input through when it ends. Made after the player, it ends before it, so that a test which stops at a
/// failure while an input is held does not leave the player waiting for the decoder as it ends.
class HoldReleasedAtEnd {
public:
    explicit HoldReleasedAtEnd(DecoderHold& hold) : hold_(hold) {}
    ~HoldReleasedAtEnd() { hold_.release(); }
    HoldReleasedAtEnd(const HoldReleasedAtEnd&) = delete;
    HoldReleasedAtEnd& operator=(const HoldReleasedAtEnd&) = delete;

private:
    DecoderHold& hold_;
};

/// While it lives, the system's H.264 decoder sits behind a front that the hold controls, for each stream that is
/// opened.
class HeldH264Decoders {
public:
    HeldH264Decoders();
    ~HeldH264Decoders();
    HeldH264Decoders(const HeldH264Decoders&) = delete;
    HeldH264Decoders& operator=(const HeldH264Decoders&) = delete;

    DecoderHold& hold() const { return *hold_; }

private:
    const std::shared_ptr<DecoderHold> hold_ = std::make_shared<DecoderHold>();
    Platform::ComPtr<IClassFactory> factory_;
};

} // namespace Tollerwyn::Test
