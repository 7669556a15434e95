#include "host/output_file.h"

#include "host/console.h"
#include "host/file_rights.h"
#include "host/in_place_writer.h"
#include "host/png_encoder.h"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Tollerwyn::Host {

namespace {

std::mutex inputsLock;
std::vector<std::filesystem::path> inputs;

} // namespace

void keepUntouched(const std::filesystem::path& input)
{
    const std::lock_guard lock(inputsLock);
    inputs.push_back(input);
}

void checkNotAnInput(const std::filesystem::path& path)
{
    const std::lock_guard lock(inputsLock);
    for (const std::filesystem::path& input : inputs) {
        // Two names of one file, or one name twice; a file that is not there yet is no input.
        std::error_code error;
        if (std::filesystem::equivalent(path, input, error))
            throw UsageError(toUtf8(path) + " is the input file, which would be lost; name another output");
    }
}

namespace {

/// Where paths are of bytes, as on Linux, a name is given as it is, UTF-8 or not. A template, so that only the branch
/// of this system's paths is compiled.
template <typename Path>
std::string textOf(const Path& path)
{
    if constexpr (std::is_same_v<typename Path::value_type, char>) {
        return path.native();
    } else {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }
}

} // namespace

std::filesystem::path pathFromUtf8(std::string_view text)
{
    // Where paths are of bytes, a name is taken as it is.
    if constexpr (std::is_same_v<std::filesystem::path::value_type, char>)
        return std::string(text);
    else
        return std::u8string(text.begin(), text.end());
}

std::string toUtf8(const std::filesystem::path& path)
{
    return textOf(path);
}

std::filesystem::path followLinks(const std::filesystem::path& path)
{
    // As many as the system itself follows.
    constexpr int kMostLinks = 40;
    std::filesystem::path followed = path;
    std::error_code error;
    for (int links = 0; std::filesystem::is_symlink(followed, error); ++links) {
        if (links == kMostLinks)
            throw std::runtime_error("cannot write " + toUtf8(path) + ": its links go round in a loop");
        const std::filesystem::path target = std::filesystem::read_symlink(followed, error);
        if (error)
            break;
        const std::filesystem::path next = target.is_absolute() ? target : followed.parent_path() / target;
        // The system's links to what a process holds open, such as /dev/stdout, may name no path ("pipe:[N]", or a
        // file since deleted) though they lead to a file: the link itself is then the way to it.
        std::error_code unlike;
        if (std::filesystem::exists(followed, error) && !std::filesystem::equivalent(followed, next, unlike))
            break;
        followed = next;
    }
    return followed;
}

OutputFile::OutputFile(std::filesystem::path path, std::string_view usualExtension, TemporaryNaming naming)
    : path_(std::move(path)), target_(followLinks(path_))
{
    checkNotAnInput(path_);
    std::error_code error;
    if (const std::optional<int> descriptor = descriptorNamedBy(path_)) {
        descriptor_ = *descriptor;
        isInPlace_ = true;
    } else {
        const std::filesystem::file_type type = std::filesystem::status(target_, error).type();
        if (type == std::filesystem::file_type::directory)
            throw writeError("it is a folder");
        if (type == std::filesystem::file_type::socket)
            throw writeError("it is a socket");
        isThere_ = type != std::filesystem::file_type::not_found;
        if (isThere_) {
            if (const std::string why = whyNotWritable(target_); !why.empty())
                throw writeError(why);
        }
        const bool isRegular = type == std::filesystem::file_type::regular;
        // Replacing a file with other names would part it from them; in a sticky folder, only some may replace a file.
        isInPlace_ =
            isThere_ && (!isRegular || std::filesystem::hard_link_count(target_, error) > 1 || !mayBeReplaced(target_));
        isStream_ = (isThere_ && !isRegular) || isStandardOutput(path_);
    }
    const std::filesystem::path ending = endingOf(path_);
    const std::string extension =
        !ending.empty() || !(isStream_ || descriptor_ >= 0) ? toUtf8(ending) : std::string(usualExtension);
    if (!isInPlace_) {
        // What killed commands left beside the output goes first; the temporary folder is looked through only where
        // a temporary must have a name there.
        removeAbandonedTemporaries(target_.parent_path());
        // Until it replaces a file, it is readable by its owner alone; it then takes the rights of that file.
        error = partial_.make(target_.parent_path(), extension, isThere_, naming);
        if (error && !isThere_)
            throw writeError(error == std::errc::no_such_file_or_directory ? "no such folder" : reasonOf(error));
        // A file that the user may write, in a folder that the user may not, is written through.
        isInPlace_ = static_cast<bool>(error);
    }
    if (isInPlace_) {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (!error)
            error = partial_.make(temporary, extension, true, naming);
        if (error)
            throw writeError("the temporary folder cannot be written: " + reasonOf(error));
    }
}

OutputFile::~OutputFile() = default;

void OutputFile::commit()
{
    if (isInPlace_) {
        const InPlaceTarget to = descriptor_ >= 0 ? InPlaceTarget{.path = {}, .descriptor = descriptor_}
                                                  : InPlaceTarget{.path = target_, .descriptor = -1};
        if (const WriteResult result = writeInPlace(partialPath(), to, wasInterrupted); !result)
            throw writeError(result);
        return;
    }
    if (isThere_)
        copyRights(target_, partialPath());
    if (const std::error_code error = partial_.putInPlace(target_))
        throw writeError(error);
}

std::filesystem::path endingOf(const std::filesystem::path& path)
{
    if (path.has_extension())
        return path.extension();
    if (namesAnOpenFile(path))
        return {};
    return followLinks(path).extension();
}

bool namesAnOpenFile(const std::filesystem::path& path)
{
    return descriptorNamedBy(path).has_value();
}

bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    std::error_code error;
    if (std::filesystem::equivalent(first, second, error))
        return true;
    // Not there yet, or not both: the same name once links are followed.
    std::error_code firstError;
    std::error_code secondError;
    const std::filesystem::path firstName = std::filesystem::weakly_canonical(followLinks(first), firstError);
    const std::filesystem::path secondName = std::filesystem::weakly_canonical(followLinks(second), secondError);
    return !firstError && !secondError && firstName == secondName;
}

WriteError OutputFile::writeError(const std::string& reason) const
{
    return {"cannot write " + toUtf8(path_) + (reason.empty() ? "" : ": " + reason), {}};
}

WriteError OutputFile::writeError(const std::error_code& error) const
{
    return {"cannot write " + toUtf8(path_) + (error ? ": " + reasonOf(error) : std::string()), error};
}

WriteError OutputFile::writeError(const WriteResult& result) const
{
    const std::string reason = result.reason();
    return {"cannot write " + toUtf8(path_) + (reason.empty() ? "" : ": " + reason), result.error()};
}

namespace {

void saveAsPng(std::span<const uint8_t> rgb, Size size, OutputFile& file)
{
    const std::vector<uint8_t> png = encodePng(rgb, size);
    if (png.empty())
        throw file.writeError(WriteResult::failed(WriteStep::Encoding));
    errno = 0;
    std::ofstream stream(file.partialPath(), std::ios::binary);
    stream.write(reinterpret_cast<const char*>(png.data()), std::ssize(png));
    stream.close();
    if (!stream)
        throw errno == 0 ? file.writeError() : file.writeError(std::error_code(errno, std::generic_category()));
    file.commit();
}

/// Row after row. `out` may be the picture's own memory: each pixel's three bytes go where that pixel or one before it
/// was, after it has been read.
void packRgb(const Bitmap& picture, uint8_t* out)
{
    const auto [width, height] = picture.size();
    for (int32_t y = 0; y < height; ++y) {
        for (const Argb pixel : std::span(picture.row(y), width)) {
            *out++ = static_cast<uint8_t>(redOf(pixel));
            *out++ = static_cast<uint8_t>(greenOf(pixel));
            *out++ = static_cast<uint8_t>(blueOf(pixel));
        }
    }
}

} // namespace

void writePng(const Bitmap& picture, OutputFile& file)
{
    const auto [width, height] = picture.size();
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width) * height);
    packRgb(picture, rgb.data());
    saveAsPng(rgb, picture.size(), file);
}

void writePng(const Bitmap& picture, const std::filesystem::path& path)
{
    OutputFile file(path, ".png");
    writePng(picture, file);
}

void writePng(Bitmap&& picture, const std::filesystem::path& path)
{
    const auto [width, height] = picture.size();
    if (width <= 0 || height <= 0)
        return writePng(std::as_const(picture), path);
    OutputFile file(path, ".png");
    auto* bytes = reinterpret_cast<uint8_t*>(picture.row(0));
    packRgb(picture, bytes);
    saveAsPng({bytes, 3 * static_cast<size_t>(width) * height}, picture.size(), file);
}

} // namespace Tollerwyn::Host
