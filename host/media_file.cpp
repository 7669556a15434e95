#include "host/media_file.h"

#include "host/attributes.h"
#include "host/codings.h"
#include "morvelt/media_keys.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Tollerwyn::Host {

namespace {

class MediaSource final : public Implements<IMediaSource, IHostPath> {
public:
    explicit MediaSource(const std::filesystem::path& path)
        : path_(path.u16string()), extension_(path.extension().u16string().erase(0, 1))
    {}

    Result getPath(char16_t* path) override { return write(path_, path); }
    Result getStreamFileText(char16_t* text) override { return write(path_, text); }
    Result getExtension(char16_t* extension) override { return write(extension_, extension); }

private:
    static Result write(const std::u16string& text, char16_t* buffer)
    {
        if (std::ssize(text) >= kPathBufferUnits)
            return Result::Failed;
        std::copy_n(text.c_str(), text.size() + 1, buffer);
        return Result::Ok;
    }

    std::u16string path_;
    std::u16string extension_;
};

/// The module only says no, so the host looks for the reason itself.
const char* whyNotOpened(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return "no such file";
    if (std::filesystem::is_directory(path, error))
        return "is a folder";
    if (!std::ifstream(path))
        return "cannot be read";
    return "is damaged, or not of a kind that can be read";
}

} // namespace

IPtr<IMediaSource> createMediaSource(const std::filesystem::path& path)
{
    return makeObject<MediaSource>(std::filesystem::absolute(path));
}

int64_t VideoStream::frameAt(double seconds) const
{
    // The start of a frame, rounded, must not fall into the frame before.
    return static_cast<int64_t>(std::floor(seconds * frameRate + 1e-4));
}

MediaFile::MediaFile(const Application& application, const std::filesystem::path& path)
    : source_(createMediaSource(path)), info_(adopt(application.fileHandler()->getMediaInfo(source_.get())))
{
    if (!info_ || !info_->getMediaInfo())
        throw std::runtime_error(whyNotOpened(path));
}

VideoStream MediaFile::video() const
{
    if (!info_->hasVideo())
        throw std::runtime_error("has no video");
    VideoStream video{adopt(info_->getVideoStream(0))};
    if (IMediaAttributes* format = video.handle ? video.handle->getMediaInfo() : nullptr) {
        video.displaySize = {static_cast<int32_t>(integerOf(*format, MediaKey::kImgDisplayWidth)),
                             static_cast<int32_t>(integerOf(*format, MediaKey::kImgDisplayHeight))};
        video.frameRate = doubleOf(*format, MediaKey::kMediaFrameRate);
        video.frameCount = integerOf(*format, MediaKey::kMediaFrameCount);
    }
    if (!video.handle || !video.handle->getMediaInfo())
        throw std::runtime_error("has no video that can be read: " + whyVideoIsNotRead(*info_->getMediaInfo()));
    if (video.displaySize.isEmpty() || !std::isnormal(video.frameRate) || video.frameCount <= 0)
        throw std::runtime_error("has no video that can be read");
    return video;
}

} // namespace Tollerwyn::Host
