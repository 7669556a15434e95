#pragma once

#include "host/output_file.h"
#include "morvelt/implements.h"
#include "morvelt/thumbnail_cache.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Tollerwyn::Host {

using namespace Video;

/// A thumbnail record in a file. A build goes into a file of its own, which takes the record's place when the record
/// is first read after it: until then, and if the build fails or is cancelled, the record that was there stays. The
/// build that did it goes on reading what it built, even if another build has since taken the place.
class RecordFile : public Implements<IThumbnailCacheFile, IByteStream> {
public:
    /// What has become of the latest build.
    enum class Build { None, Started, Discarded, Unwritable };

    explicit RecordFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~RecordFile() override;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Any thread may ask.
    Build build() const { return build_; }
    /// Why the latest build could not be written, once build() says so.
    const std::string& failure() const { return failure_; }

    bool openForWriting(RecordOpenMode mode, const ThumbnailSpec* spec) override;
    bool openForReading(RecordOpenMode mode) override;
    void close() override;
    Result discard() override;
    bool isOpen() override;
    IByteStream* getStream() override { return file_.is_open() ? this : nullptr; }

    Result read(void* buffer, int64_t size, int64_t* bytesRead) override;
    Result write(const void* buffer, int64_t size, int64_t* bytesWritten) override;
    Result seek(int64_t position, SeekMode mode, int64_t* newPosition) override;
    Result tell(int64_t* position) override { return seek(0, SeekMode::FromCurrent, position); }

private:
    bool open(const std::filesystem::path& path, std::ios::openmode mode);
    bool isPlainFile() const;
    /// Puts a finished build in the record's place, and opens it for reading.
    bool keepBuild();

    const std::filesystem::path path_;
    /// Where the latest build has come.
    enum class Pending {
        None,
        Writing,
        /// Closed whole, not yet in the record's place.
        Written,
        /// In the record's place, and open from its own file.
        Kept
    };

    /// The latest build's file, while it is pending.
    std::optional<OutputFile> built_;
    Pending pending_ = Pending::None;
    std::string failure_;
    std::fstream file_;
    bool writeFailed_ = false;
    std::atomic<Build> build_{Build::None};
};

} // namespace Tollerwyn::Host
