#include "host/commands/commands.h"
#include "host/console.h"
#include "host/output_file.h"
#include "host/thumbnails/stream_thumbnails.h"
#include "host/thumbnails/thumbnail_maker.h"
#include "host/thumbnails/thumbnail_service.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>

namespace Tollerwyn::Host {

namespace {

/// The PNG writer counts bytes in 32 bits.
constexpr double kMostPixels = 1 << 27;

void checkStripSize(double width, double height)
{
    if (width * height > kMostPixels)
        throw std::runtime_error("the strip would be too large");
}

void showProgress(ProgressBar& bar, double done, double all)
{
    if (wasInterrupted())
        throw std::runtime_error("cancelled");
    bar.show(done / all);
}

/// The strip takes its size from the first picture.
template <class Source>
Bitmap makeStrip(const Source& source, int64_t frameCount, int32_t count, ProgressBar& bar)
{
    Bitmap strip;
    Size cell;
    for (int32_t index = 0; index < count; ++index) {
        showProgress(bar, index, count);
        const int64_t frame = index * frameCount / count;
        const std::optional<Bitmap> picture = source.picture(static_cast<int32_t>(frame));
        if (!picture)
            throw std::runtime_error("frame " + std::to_string(frame) + " cannot be decoded");
        if (index == 0) {
            cell = picture->size();
            checkStripSize(static_cast<double>(cell.width) * count, cell.height);
            strip = Bitmap({cell.width * count, cell.height});
        }
        const Rect place{index * cell.width, 0, cell.width, cell.height};
        drawScaled(*picture, Rect::of(picture->size()), strip, place, place);
    }
    return strip;
}

Bitmap stripFromFactory(const Application& application, const VideoStream& video, const ThumbnailsOptions& options)
{
    const double aspect = static_cast<double>(video.displaySize.width) / video.displaySize.height;
    const double width = std::max(1.0, std::round(aspect * options.height));
    checkStripSize(width * options.count, options.height);
    const ThumbnailMaker maker(application, video, {static_cast<int32_t>(width), options.height});
    ProgressBar bar;
    return makeStrip(maker, video.frameCount, options.count, bar);
}

/// How every thumbnail record of the module begins, whatever its kind or version.
constexpr std::string_view kRecordSignature = "kleP";

/// A record is built over a file only if that is a record already, damaged or not, or empty: anything else is kept.
/// Answers where the record is, with links followed.
std::filesystem::path checkIsRecord(const std::string& name)
{
    std::filesystem::path path = followLinks(pathFromUtf8(name));
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::not_found)
        return path;
    std::string start(kRecordSignature.size(), '\0');
    if (type == std::filesystem::file_type::regular) {
        std::ifstream file(path, std::ios::binary);
        start.resize(file.read(start.data(), std::ssize(start)) ? start.size() : file.gcount());
        if (start.empty() || start == kRecordSignature)
            return path;
    }
    throw UsageError(name +
                     " is not a thumbnail record, and would be lost; name a record, or a file that is not there");
}

/// Whether every pixel is black: what a record holds for a frame that failed to decode, or one that is black.
bool isBlack(const Bitmap& picture)
{
    for (int32_t y = 0; y < picture.size().height; ++y) {
        const std::span row(picture.row(y), static_cast<size_t>(picture.size().width));
        if (std::ranges::any_of(row, [](const Argb pixel) { return (pixel & 0xFFFFFF) != 0; }))
            return false;
    }
    return true;
}

/// The record's thumbnails, with the decoder's verdict on the frames, as without a record. The record holds black for
/// a frame that failed to decode, so the decoder is asked of every frame after a build, which costs little beside it,
/// and, in a record that was there, of each frame whose thumbnail is black.
class RecordThumbnails {
public:
    RecordThumbnails(const Application& application, const VideoStream& video)
        : application_(application), video_(video), thumbnails_(video)
    {}

    IStreamThumbnailCache& cache() const { return thumbnails_.cache(); }
    /// Empty if the record lacks it, or the decoder cannot decode that frame.
    std::optional<Bitmap> picture(int32_t frameIndex) const
    {
        std::optional<Bitmap> picture = thumbnails_.picture(frameIndex);
        if (picture && (isBuilt_ || isBlack(*picture)) && !decodes(frameIndex))
            return std::nullopt;
        return picture;
    }
    /// Whether the record was built just now.
    void setBuilt(bool isBuilt) { isBuilt_ = isBuilt; }

private:
    bool decodes(int32_t frameIndex) const
    {
        if (!checker_)
            checker_.emplace(ThumbnailMaker::forChecks(application_, video_));
        return adopt(checker_->factory().getFrame(frameIndex)) != nullptr;
    }

    const Application& application_;
    const VideoStream& video_;
    const StreamThumbnails thumbnails_;
    bool isBuilt_ = false;
    mutable std::optional<ThumbnailMaker> checker_;
};

/// Puts a new record in its place only once the strip is made: a command that fails or is cancelled leaves the
/// record that was there.
Bitmap stripFromRecord(const Application& application, const VideoStream& video, const ThumbnailsOptions& options,
                       const std::filesystem::path& path)
{
    const ThumbnailService service(application);
    RecordThumbnails thumbnails(application, video);
    const auto record = makeObject<RecordFile>(path);
    ProgressBar bar;
    service.openRecord(thumbnails.cache(), *record,
                       [&](uint32_t frame) { showProgress(bar, frame, static_cast<double>(video.frameCount)); });
    thumbnails.setBuilt(record->stage() != RecordFile::Stage::None);
    Bitmap strip = makeStrip(thumbnails, video.frameCount, options.count, bar);
    record->commit();
    return strip;
}

} // namespace

void runThumbnails(const Application& application, const MediaFile& file, const ThumbnailsOptions& options)
{
    const Summary summary;
    const std::optional<std::filesystem::path> record =
        options.recordPath ? std::optional(checkIsRecord(*options.recordPath)) : std::nullopt;
    if (record && isSameFile(pathFromUtf8(options.path), *record))
        throw UsageError(options.path + " is named by both --out and --cache, and the record would be lost; name "
                                        "another strip");
    // Where the strip goes is known to be writable before the long work.
    OutputFile output(pathFromUtf8(options.path), ".png");
    const Bitmap strip = record ? stripFromRecord(application, file.video(), options, *record)
                                : stripFromFactory(application, file.video(), options);
    writePng(strip, output);
    const Size cell{strip.size().width / options.count, strip.size().height};
    summary.print("Wrote " + options.path + ": " + counted(options.count, "thumbnail") + " of " +
                  std::to_string(cell.width) + "x" + std::to_string(cell.height));
}

} // namespace Tollerwyn::Host
