#pragma once

#include "tests/support/clips.h"
#include "tests/support/shell.h"

#include <cstring>
#include <numeric>
#include <vector>

// An exported file as ffprobe and ffmpeg see it.
namespace Tollerwyn::Test {

/// The values of some entries, such as "stream=width,height": a line for each section, with commas between.
inline std::string probe(const std::filesystem::path& file, const char* streams, const std::string& entries)
{
    std::string lines = outputOf("ffprobe -v error -of csv=p=0 -select_streams " + std::string(streams) +
                                 " -show_entries " + entries + " " + shellWord(file));
    return lines.erase(lines.find_last_not_of('\n') + 1);
}

/// Every picture as it is stored, none dropped or repeated; a damaged one is an error.
inline std::string decodePictures(const std::filesystem::path& file, const std::string& filter)
{
    return outputOf("ffmpeg -v error -xerror -i " + shellWord(file) + " -an -fps_mode passthrough -vf " + filter +
                    " -f rawvideo -");
}

inline std::vector<int> frameNumbersOf(const std::filesystem::path& file)
{
    constexpr int kSide = 64;
    const std::string luma = decodePictures(file, "scale=64:64,format=gray");
    std::vector<int> numbers;
    for (size_t start = 0; start < luma.size(); start += kSide * kSide)
        numbers.push_back(
            readFrameNumber(kSide, kSide, [&](int x, int y) { return uint8_t(luma[start + y * kSide + x]); }));
    return numbers;
}

inline std::vector<int> numbersFrom(int first, size_t count)
{
    std::vector<int> numbers(count);
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

inline std::vector<float> channelOf(const std::filesystem::path& file, int channel)
{
    const std::string bytes = outputOf("ffmpeg -v error -i " + shellWord(file) + " -vn -af 'pan=mono|c0=c" +
                                       std::to_string(channel) + "' -f f32le -");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

/// In hertz, from how often a tone crosses zero between 0.1 s and 0.6 s.
inline int pitchOf(const std::vector<float>& tone, size_t rate)
{
    int crossings = 0;
    for (size_t i = rate / 10; i < rate * 6 / 10; ++i)
        crossings += (tone.at(i) < 0) != (tone.at(i + 1) < 0);
    return crossings;
}

} // namespace Tollerwyn::Test
