#include "host/output_file.h"

#include "host/console.h"
#include "host/in_place_writer.h"
#include "host/png_encoder.h"

#include <fstream>
#include <mutex>
#include <random>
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

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::u8string(text.begin(), text.end());
}

std::string toUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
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
        followed = target.is_absolute() ? target : followed.parent_path() / target;
    }
    return followed;
}

OutputFile::OutputFile(std::filesystem::path path, std::string_view usualExtension)
    : path_(std::move(path)), target_(followLinks(path_))
{
    checkNotAnInput(path_);
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(target_, error).type();
    if (type == std::filesystem::file_type::directory)
        throw std::runtime_error("cannot write " + toUtf8(path_) + ": it is a folder");
    isInPlace_ = type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found;
    const std::string extension =
        path_.has_extension() || !isInPlace_ ? toUtf8(path_.extension()) : std::string(usualExtension);
    const std::filesystem::path name = ".morvelt-" + std::to_string(std::random_device{}()) + extension;
    partial_ = isInPlace_ ? std::filesystem::temp_directory_path(error) / name : target_.parent_path() / name;
    if (!std::ofstream(partial_))
        throw writeError();
}

OutputFile::~OutputFile()
{
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
}

void OutputFile::commit()
{
    if (isInPlace_) {
        if (const std::string failure = writeInPlace(partial_, target_, wasInterrupted); !failure.empty())
            throw writeError(failure);
        return;
    }
    std::error_code error;
    std::filesystem::rename(partial_, target_, error);
    if (error)
        throw writeError();
}

std::runtime_error OutputFile::writeError(const std::string& reason) const
{
    return std::runtime_error("cannot write " + toUtf8(path_) + (reason.empty() ? "" : ": " + reason));
}

namespace {

void saveAsPng(std::span<const uint8_t> rgb, Size size, const std::filesystem::path& path)
{
    const std::vector<uint8_t> png = encodePng(rgb, size);
    OutputFile file(path, ".png");
    std::ofstream stream(file.partialPath(), std::ios::binary);
    stream.write(reinterpret_cast<const char*>(png.data()), std::ssize(png));
    stream.close();
    if (png.empty() || !stream)
        throw file.writeError();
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

void writePng(const Bitmap& picture, const std::filesystem::path& path)
{
    const auto [width, height] = picture.size();
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width) * height);
    packRgb(picture, rgb.data());
    saveAsPng(rgb, picture.size(), path);
}

void writePng(Bitmap&& picture, const std::filesystem::path& path)
{
    const auto [width, height] = picture.size();
    if (width <= 0 || height <= 0)
        return writePng(std::as_const(picture), path);
    auto* bytes = reinterpret_cast<uint8_t*>(picture.row(0));
    packRgb(picture, bytes);
    saveAsPng({bytes, 3 * static_cast<size_t>(width) * height}, picture.size(), path);
}

} // namespace Tollerwyn::Host
