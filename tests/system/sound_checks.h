#pragma once

#include "morvelt/audio_stream.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tollerwyn::Test {

/// One second of rising tones, so that no stretch of it resembles another.
inline std::string tones(int channels)
{
    return std::string("-f lavfi -i \"aevalsrc='0.5*sin(3000*t*t+900*t)") +
           (channels == 2 ? "|0.3*sin(700*t*t+2000*t)" : "") + "':s=48000:d=1\" ";
}

/// The samples of raw 32-bit floats.
inline std::vector<float> floatsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

/// What ffmpeg decodes. It drops the priming, and does not fill a leading gap.
inline std::vector<float> decode(const std::filesystem::path& path)
{
    const TemporaryDirectory folder;
    outputOf("ffmpeg -v error -i " + shellWord(path) + " -f f32le " + shellWord(folder / "floats"));
    return floatsOf(readFile(folder / "floats"));
}

inline void expectNear(std::span<const float> actual, std::span<const float> expected, float tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < actual.size(); ++index)
        ASSERT_NEAR(actual[index], expected[index], tolerance) << "sample " << index;
}

inline std::vector<float> readRest(Video::IAudioSampleSource& source, size_t channels)
{
    constexpr int32_t kSizes[] = {1024, 256, 4096, 7};
    std::vector<float> samples;
    for (int turn = 0;; ++turn) {
        std::vector<float> buffer(kSizes[turn % 4] * channels);
        const int32_t frames = source.read(kSizes[turn % 4], buffer.data());
        EXPECT_GE(frames, 0);
        if (frames <= 0)
            return samples;
        samples.insert(samples.end(), buffer.data(), buffer.data() + frames * channels);
    }
}

} // namespace Tollerwyn::Test
