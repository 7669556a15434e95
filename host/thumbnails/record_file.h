#pragma once

#include "morvelt/implements.h"
#include "morvelt/thumbnail_cache.h"

#include <filesystem>
#include <fstream>

namespace Tollerwyn::Host {

using namespace Video;

/// A thumbnail record in a file. It is written in place: the module recognises one that was left unfinished.
class RecordFile : public Implements<IThumbnailCacheFile, IByteStream> {
public:
    /// What has become of the latest build.
    enum class Build { None, Started, Discarded, Unwritable };

    explicit RecordFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    /// Any thread may ask.
    Build build() const { return build_; }

    bool openForWriting(RecordOpenMode mode, const ThumbnailSpec* spec) override;
    bool openForReading(RecordOpenMode mode) override;
    void close() override { file_.close(); }
    Result discard() override;
    bool isOpen() override;
    IByteStream* getStream() override { return file_.is_open() ? this : nullptr; }

    Result read(void* buffer, int64_t size, int64_t* bytesRead) override;
    Result write(const void* buffer, int64_t size, int64_t* bytesWritten) override;
    Result seek(int64_t position, SeekMode mode, int64_t* newPosition) override;
    Result tell(int64_t* position) override { return seek(0, SeekMode::FromCurrent, position); }

private:
    bool open(std::ios::openmode mode);
    bool isPlainFile() const;

    const std::filesystem::path path_;
    std::fstream file_;
    bool writeFailed_ = false;
    std::atomic<Build> build_{Build::None};
};

} // namespace Tollerwyn::Host
