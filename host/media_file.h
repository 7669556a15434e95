#pragma once

#include <optional>
#include <string>

#include "host/application.h"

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
    /// Fewer than `frameCount` in a file that was cut short: the frames after them cannot be read.
    int64_t readableFrameCount = 0;
    /// The file goes on in fragments, which the module does not read: `frameCount` holds only those before them.
    bool isFragmented = false;

    double duration() const { return static_cast<double>(frameCount) / frameRate; }
    double timeOf(int64_t frame) const { return static_cast<double>(frame) / frameRate; }
    /// The frame that is showing at a time.
    int64_t frameAt(double seconds) const;
    /// Says why the frames from `frame` on cannot be read though the file claims them, or nothing if they can.
    std::optional<std::string> whyNotShownFrom(int64_t frame) const;
};

/// What the commands say of a file that goes on in fragments.
std::string fragmentsNote(const VideoStream& video);
/// Says so on the error output, as a note, if the file goes on in fragments: what the command does then is only of the
/// frames before them.
void noteFragments(const VideoStream& video);

/// An opened file. Keep it while any stream from it is in use: the module only borrows the source.
class MediaFile {
public:
    /// Throws the reason why the file cannot be opened.
    MediaFile(const Application& application, const std::filesystem::path& path);

    IFileMediaInfo& info() const { return *info_; }
    /// It goes on in fragments, which the module does not read.
    bool isFragmented() const;
    /// Throws if the file has no video that can be shown.
    VideoStream video() const;

private:
    IPtr<IMediaSource> source_;
    IPtr<IFileMediaInfo> info_;
};

} // namespace Tollerwyn::Host
