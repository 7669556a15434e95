#pragma once

#include "host/audio_reader.h"
#include "host/export/resampler.h"
#include "morvelt/export.h"

#include <atomic>
#include <optional>

namespace Tollerwyn::Host {

/// The first audio stream of a file, which outlives it, as an export's source: adapted to the mono or stereo PCM that
/// is described, and cut, or filled up with silence, to the end of the range.
class FileSound final : public Implements<IExportAudioSource> {
public:
    /// Throws if the sound cannot be read.
    explicit FileSound(const MediaFile& file);

    /// The nearest to the stream's own that every AAC encoder takes.
    AudioExportFormat suitableFormat() const;
    /// The stream's own.
    size_t channels() const { return channels_; }
    double rate() const { return rate_; }
    /// To the module a source that fails merely ends, so ask here, on any thread.
    void throwIfFailed() const;

    void prepare(const MediaTimeRange* range, const ExportAudioDescription* description, IUnknown* input) override;
    int32_t read(uint32_t maxFrames, ISegmentList* buffer) override;
    void finish(const MediaTime*) override {}

private:
    void readMixed(std::span<float> frames);
    float toFloat(const uint8_t* sample) const;
    void keepFailure();

    AudioReader reader_;
    const double rate_;
    const size_t channels_;
    const size_t sampleBytes_;
    const AudioSampleClass sampleClass_;
    const bool isBigEndian_;

    ExportAudioDescription wanted_;
    std::vector<float> gains_; ///< For each wanted channel, the share of each of the stream's.
    std::optional<Resampler> resampler_;
    int64_t framesLeft_ = 0;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
};

} // namespace Tollerwyn::Host
