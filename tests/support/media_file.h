#pragma once

#include "morvelt/implements.h"
#include "morvelt/media_source.h"

#include <filesystem>

namespace Tollerwyn::Test {

/// A file as a host hands it to the module. Keep it alive while anything opened from it lives.
class MediaFile final : public Implements<Video::IMediaSource, Video::IHostPath> {
public:
    explicit MediaFile(std::filesystem::path path) : path_(std::move(path)) {}

    Result getPath(char16_t* path) override { return store(path_.u16string(), path); }
    Result getStreamFileText(char16_t* text) override { return getPath(text); }
    Result getExtension(char16_t* extension) override
    {
        return store(path_.extension().u16string().erase(0, 1), extension);
    }

private:
    static Result store(const std::u16string& text, char16_t* buffer)
    {
        buffer[text.copy(buffer, Video::kPathBufferUnits - 1)] = 0;
        return Result::Ok;
    }

    std::filesystem::path path_;
};

} // namespace Tollerwyn::Test
