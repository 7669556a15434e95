#pragma once

#include "host/media_file.h"

#include <functional>
#include <optional>

namespace Tollerwyn::Host {

/// What to make of a file.
struct MovieSettings {
    std::filesystem::path path;
    int64_t firstFrame = 0;
    int64_t frameCount = 0;
    /// Both sides even. If empty, the size at which the video is shown.
    std::optional<Size> size;
    /// If empty, one that suits the size and the frame rate.
    std::optional<uint32_t> bitsPerSecond;
    bool timeCode = false;
};

/// The channels and the rate of a sound.
struct SoundShape {
    size_t channels = 0;
    double rate = 0;
};

/// What was written.
struct ExportedMovie {
    Size size;
    bool hasSound = false;
    /// The file's sound, and the sound written, which may have fewer channels or another rate.
    SoundShape soundRead;
    SoundShape soundWritten;
};

/// Told how much is done, from 0 to 1, every few milliseconds. False cancels the export.
using ExportObserver = std::function<bool(double done)>;

/// Exports what a player renders of the file's video, with the file's own sound. It throws the reason for a failure,
/// and then leaves an earlier file at the path as it was.
ExportedMovie exportMovie(const Application& application, const MediaFile& file, const MovieSettings& settings,
                          const ExportObserver& observer = {});

} // namespace Tollerwyn::Host
