/*
 * Opens a media file through the module and gathers what the commands need to know of its video.
 * The path goes in as an IMediaSource, the module answers with the file's media info, and video()
 * reads size, rate and frame counts from that, refusing values that nothing could be shown with.
 * When the module refuses a file, a chain of checks on the path, from its existence to its ending,
 * picks the words for the exception. Those words leave out the file's name.
 */
#include "host/media_file.h"

#include "host/attributes.h"
#include "host/codings.h"
#include "host/console.h"
#include "host/file_rights.h"
#include "host/input_name.h"
#include "host/output_file.h"
#include "morvelt/media_keys.h"
#include "morvelt/media_source.h"
#include "morvelt/reader_plugin.h"

#include <cstdio>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <system_error>

namespace Tollerwyn::Host {

namespace {

class MediaSource final : public Implements<IMediaSource, IHostPath> {
public:
    explicit MediaSource(const std::filesystem::path& path)
        : name_(path), shown_(name_.holdsTheFile() ? pathFromUtf8(printable(toUtf8(path))).u16string() : name_.text()),
          extension_(extensionOf(path))
    {}

    Result getPath(char16_t* path) override { return write(name_.text(), path); }
    /// The file's own name, escaped where it is not text, rather than the one that the module opens.
    Result getStreamFileText(char16_t* text) override { return write(shown_, text); }
    Result getExtension(char16_t* extension) override { return write(extension_, extension); }

private:
    static Result write(const std::u16string& text, char16_t* buffer)
    {
        // The limit counts the closing zero, which the copy below includes: a text of
        // kPathBufferUnits - 1 units just fits, and one unit more fails with the buffer untouched.
        if (std::ssize(text) >= kPathBufferUnits)
            return Result::Failed;
        std::copy_n(text.c_str(), text.size() + 1, buffer);
        return Result::Ok;
    }

    /// Without the dot; empty if it is not text.
    static std::u16string extensionOf(const std::filesystem::path& path)
    {
        try {
            // The name clip.mp4 gives mp4. A name without an ending gives an empty text, from
            // which erase(0, 1) takes nothing and does not throw.
            return path.extension().u16string().erase(0, 1);
        } catch (const std::system_error&) {
            return {};
        }
    }

    // Must stay before shown_, which is built from it: members are initialised in the order of
    // their declaration.
    const InputName name_;
    const std::u16string shown_;
    const std::u16string extension_;
};

/// Keeps the last text that it was told.
class TextTaker final : public Implements<ITextReceiver> {
public:
    Result setText(const TextSpan* text) override
    {
        // The characters are copied by the length given, so the span need not outlive the call.
        text_.assign(text->data, text->length);
        return Result::Ok;
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

/// The endings of the names of the files that the module opens, in lower case: those of its own reader, which picks
/// files by name, and those of the host's reader plug-ins.
std::vector<std::string> readableEndings(ClassRegistry& classes)
{
    std::vector<std::string> endings(std::begin(kBuiltInReaderExtensions), std::end(kBuiltInReaderExtensions));
    const char* const category = IAVReaderPlugin::kCategory;
    for (int32_t index = 0; index < classes.count(category); ++index) {
        IUnknown* instance = classes.createInstance(category, classes.classAt(category, index));
        // The plug-in's pointer ends with this block, so it is let go before the instance goes
        // back to the registry below.
        if (const auto plugin = query<IAVReaderPlugin>(instance)) {
            const auto name = makeObject<TextTaker>(), ending = makeObject<TextTaker>(),
                       about = makeObject<TextTaker>();
            uint32_t flags = 0;
            // Types are asked for by rising index until the plug-in refuses one. The same three
            // receivers serve each round, so the ending is copied out before the next answer
            // replaces it.
            for (uint32_t type = 0;
                 plugin->getFileType(type, &flags, name.get(), ending.get(), about.get()) == Result::Ok; ++type) {
                std::string text = ending->text();
                // The byte is taken as unsigned because tolower is undefined for negative values
                // other than EOF, and a byte above 127 may be negative as a plain char.
                std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
                endings.push_back(std::move(text));
            }
        }
        if (instance)
            classes.releaseInstance(instance);
    }
    return endings;
}

/// Why a path leads to nothing: a folder on the way may be a file.
std::string whyNotFound(const std::filesystem::path& path)
{
    // Climbs from the nearest folder past those that are missing. For /a/notes.txt/x/clip.mp4, x
    // is not found, then notes.txt turns out to be a file, which is the reason given. Reaching a
    // real folder first means that the path merely ends in nothing. The climb stops at the root,
    // or at once for a bare name.
    for (std::filesystem::path folder = path.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        std::error_code error;
        const std::filesystem::file_type type = std::filesystem::status(folder, error).type();
        if (type == std::filesystem::file_type::directory)
            break;
        if (type != std::filesystem::file_type::not_found)
            return reasonOf(std::make_error_code(std::errc::not_a_directory));
    }
    return "no such file";
}

/// The module only says no, so the host looks for the reason itself.
std::string whyNotOpened(const std::filesystem::path& path, ClassRegistry& classes)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    // Such as a folder on the way that may not be looked into.
    if (error && type != std::filesystem::file_type::not_found)
        return "cannot be read: " + reasonOf(error);
    switch (type) {
    case std::filesystem::file_type::not_found:
        return whyNotFound(path);
    case std::filesystem::file_type::directory:
        return "is a folder";
    // Opening one of these to try could wait for ever, as a pipe does for its writer.
    case std::filesystem::file_type::fifo:
        return "is a pipe, not a file";
    case std::filesystem::file_type::socket:
        return "is a socket, not a file";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return "is a device, not a file";
    default:
        break;
    }
    // Cleared so that an error left by an earlier call is not taken for the reason. If it is still
    // 0 after the failure, the text goes without one.
    errno = 0;
    if (!std::ifstream(path)) {
        const std::string reason = reasonOfErrno();
        return reason.empty() ? "cannot be read" : "cannot be read: " + reason;
    }
    // The module picks its reader by the name alone.
    std::string ending = toUtf8(path.extension());
    std::ranges::transform(ending, ending.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string> endings = readableEndings(classes);
    // The list holds endings without dots, so .MP4 has become .mp4 and is looked up as mp4. An
    // empty ending is passed as it is, since substr(1) would throw on it.
    if (std::ranges::find(endings, ending.empty() ? ending : ending.substr(1)) == endings.end()) {
        for (std::string& each : endings)
            each.insert(0, ".");
        const std::string named = ending.empty() ? "has a name without an ending" : "has a name ending in " + ending;
        return named + ", which this system does not read: it reads names that end in " + joined(endings, "or");
    }
    return "is damaged, or not of a kind that can be read";
}

} // namespace

IPtr<IMediaSource> createMediaSource(const std::filesystem::path& path)
{
    // A relative path is resolved against the current folder now, so a later change of folder does
    // not alter what it names.
    return makeObject<MediaSource>(std::filesystem::absolute(path));
}

// For example, at 25 frames a second a time of 0.0399999 gives 0.9999975, which would round down
// to frame 0; the added 0.0001 of a frame makes it frame 1, as meant.
int64_t VideoStream::frameAt(double seconds) const
{
    // The start of a frame, rounded, must not fall into the frame before.
    return static_cast<int64_t>(std::floor(seconds * frameRate + 1e-4));
}

// The source is declared before the info, so it is destroyed after it and outlasts the info's use
// of it. Info without attributes counts as a failure too, as the methods below dereference them
// unchecked.
MediaFile::MediaFile(const Application& application, const std::filesystem::path& path)
    : path_(path), opened_(stampOf(path)), source_(createMediaSource(path)),
      info_(adopt(application.fileHandler()->getMediaInfo(source_.get())))
{
    // A cancel may have cut the reading short.
    if (!info_ || !info_->getMediaInfo())
        throw std::runtime_error(wasInterrupted() ? "cancelled" : whyNotOpened(path, application.context().classes()));
}

std::string fragmentsNote(const VideoStream& video)
{
    return "the rest of the file is in fragments, which this system does not read: only its first " +
           std::to_string(video.frameCount) + (video.frameCount == 1 ? " frame" : " frames") + " can be shown";
}

void noteFragments(const VideoStream& video)
{
    if (video.isFragmented)
        std::fprintf(stderr, "morvelt-host: note: %s\n", fragmentsNote(video).c_str());
}

std::optional<std::string> VideoStream::whyNotShownFrom(int64_t frame) const
{
    // Frames count from 0: with 80 of 100 readable, frame 79 gives nothing and frame 80 gives the
    // message. In a file that is whole, even a frame past the end gives nothing.
    if (frame >= readableFrameCount && readableFrameCount < frameCount)
        return "the file was cut short: only the first " + std::to_string(readableFrameCount) + " of " +
               std::to_string(frameCount) + " frames can be read";
    return std::nullopt;
}

bool MediaFile::isFragmented() const
{
    return integerOf(*info_->getMediaInfo(), MediaKey::kVideoFragmented) != 0;
}

MediaFile::Stamp MediaFile::stampOf(const std::filesystem::path& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // Braces evaluate from left to right, so the error of the size is used before the second call
    // overwrites it. A file that cannot be examined gets size 0 and the earliest time instead of a
    // throw.
    return {error ? 0 : size, std::filesystem::last_write_time(path, error)};
}

bool MediaFile::hasChanged() const
{
    return stampOf(path_) != opened_;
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
        video.statedDuration = doubleOf(*format, MediaKey::kMediaDuration);
        // Without this key the file counts as whole, and whyNotShownFrom() then has nothing to
        // report.
        video.readableFrameCount = format->contains(MediaKey::kMediaReadableFrameCount)
                                       ? integerOf(*format, MediaKey::kMediaReadableFrameCount)
                                       : video.frameCount;
    }
    video.isFragmented = isFragmented();
    // Comes before the check of the values, which would still be at their defaults here and would
    // give an error without the reason.
    if (!video.handle || !video.handle->getMediaInfo())
        throw std::runtime_error("has no video that can be read: " + whyVideoIsNotRead(*info_->getMediaInfo()));
    // isnormal turns away a rate of zero, infinity or NaN, by which duration() and timeOf() would
    // otherwise divide.
    if (video.displaySize.isEmpty() || !std::isnormal(video.frameRate) || video.frameCount <= 0)
        throw std::runtime_error("has no video that can be read");
    return video;
}

} // namespace Tollerwyn::Host
