#pragma once

#include "host/application.h"

#include <filesystem>
#include <utility>

namespace Tollerwyn::Host {

/// A path as the module asks for it.
IPtr<IMediaSource> createMediaSource(const std::filesystem::path& path);

/// The video of a file, with what the host needs to know to show it.
struct VideoStream {
    IPtr<IVideoStreamHandle> handle;
    Size displaySize;
    double frameRate = 0;
    int64_t frameCount = 0;
    /// In seconds, as the file gives it apart from the rate; 0 if it gives none.
    double statedDuration = 0;

    double duration() const { return static_cast<double>(frameCount) / frameRate; }
    double timeOf(int64_t frame) const { return static_cast<double>(frame) / frameRate; }
    /// The frame that is showing at a time.
    int64_t frameAt(double seconds) const;
};

/// An opened file. Keep it while any stream from it is in use: the module only borrows the source.
class MediaFile {
public:
    /// Throws the reason why the file cannot be opened.
    MediaFile(const Application& application, const std::filesystem::path& path);

    IFileMediaInfo& info() const { return *info_; }
    /// Whether its size or its time of change is not what it was when it was opened.
    bool hasChanged() const;
    /// Throws if the file has no video that can be shown.
    VideoStream video() const;

private:
    using Stamp = std::pair<uintmax_t, std::filesystem::file_time_type>;
    static Stamp stampOf(const std::filesystem::path& path);

    std::filesystem::path path_;
    Stamp opened_;
    IPtr<IMediaSource> source_;
    IPtr<IFileMediaInfo> info_;
};

} // namespace Tollerwyn::Host
