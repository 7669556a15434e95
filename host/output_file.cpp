#include "host/output_file.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <fstream>
#include <mutex>
#include <random>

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

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)), partial_(path_)
{
    checkNotAnInput(path_);
    partial_.replace_filename(".morvelt-" + std::to_string(std::random_device{}())) += path_.extension();
    if (std::filesystem::is_directory(path_) || !std::ofstream(partial_))
        throw writeError();
}

OutputFile::~OutputFile()
{
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
}

void OutputFile::commit()
{
    std::error_code error;
    std::filesystem::rename(partial_, path_, error);
    if (error)
        throw writeError();
}

std::runtime_error OutputFile::writeError() const
{
    return std::runtime_error("cannot write " + toUtf8(path_));
}

void writePng(const Bitmap& picture, const std::filesystem::path& path)
{
    const auto [width, height] = picture.size();
    std::vector<uint8_t> rgb;
    rgb.reserve(3 * static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (const int level : {redOf(picture.at(x, y)), greenOf(picture.at(x, y)), blueOf(picture.at(x, y))})
                rgb.push_back(static_cast<uint8_t>(level));
        }
    }

    OutputFile file(path);
    std::ofstream stream(file.partialPath(), std::ios::binary);
    const auto append = [](void* to, void* bytes, int size) {
        static_cast<std::ofstream*>(to)->write(static_cast<const char*>(bytes), size);
    };
    const bool encoded = stbi_write_png_to_func(append, &stream, width, height, 3, rgb.data(), 3 * width);
    stream.close();
    if (!encoded || !stream)
        throw file.writeError();
    file.commit();
}

} // namespace Tollerwyn::Host
