#pragma once

#include "host/media_file.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// The commands of morvelt-host. Each throws the reason why it failed; main() adds the file's name.
// Texts, and paths among them, are UTF-8.

namespace Tollerwyn::Host {

/// A stretch of a file as the user gives it, in seconds.
struct RangeOptions {
    double from = 0;
    std::optional<double> to;
};

/// The frames from `first` up to, and not including, `end`.
struct FrameRange {
    int64_t first;
    int64_t end;
    /// The end of the stretch asked for, in seconds: a frame that lasts past it is shown only until then.
    double until = std::numeric_limits<double>::infinity();

    int64_t count() const { return end - first; }
};

/// The frames that show during the stretch. Throws if there are none.
FrameRange framesOf(const VideoStream& video, const RangeOptions& range);

/// When the last of the frames has shown for its time: at the rate, but no later than the file's duration gives them,
/// nor than the end asked for. A damaged rate can make a frame last for minutes, and a loop that waits for the end must
/// not wait that long.
double endTimeOf(const VideoStream& video, FrameRange range);

/// Tells the user how the time code of that video is counted, or that none is drawn.
void sayWhichTimeCode(const VideoStream& video, std::FILE* to = stdout);

struct InfoOptions {
    bool json = false;
};
void runInfo(const Application& application, const MediaFile& file, const InfoOptions& options);

struct AudioOptions {
    std::string path;
    int32_t stream = 0;
    double from = 0;
};
void runAudio(const Application& application, const MediaFile& file, const AudioOptions& options);

inline constexpr char kWindowOutput[] = "window";
inline constexpr char kSimulatedCardOutput[] = "simulated-card";

struct PlayOptions {
    RangeOptions range;
    bool timeCode = false;
    bool headless = false;
    bool json = false;
    std::string output = kWindowOutput;
    /// The label of the card's display mode, or its beginning; empty for the one that the card prefers.
    std::string mode;
};
void runPlay(const Application& application, const MediaFile& file, const PlayOptions& options);

struct StillOptions {
    std::vector<int64_t> frames;
    std::string folder;
    bool timeCode = false;
};
void runStill(const Application& application, const MediaFile& file, const StillOptions& options);

struct ExportOptions {
    std::string path;
    RangeOptions range;
    std::optional<Size> size;
    std::optional<uint32_t> bitsPerSecond;
    bool timeCode = false;
};
void runExport(const Application& application, const MediaFile& file, const ExportOptions& options);

struct ThumbnailsOptions {
    std::string path;
    int32_t count = 10;
    int32_t height = 90;
    std::optional<std::string> recordPath;
};
void runThumbnails(const Application& application, const MediaFile& file, const ThumbnailsOptions& options);

} // namespace Tollerwyn::Host
