#pragma once

#include "host/output_file.h"
#include "morvelt/implements.h"
#include "morvelt/thumbnail_cache.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace Tollerwyn::Host {

using namespace Video;

/// A thumbnail record in a file. A build goes into a file of its own, which takes the record's place only when the host
/// commits it: until then, and if the build fails or is cancelled, the record that was there stays. A build that is
/// whole is read from its own file, before and after the commit, even if another build has since taken the place.
///
/// The module calls it on one thread at a time; the host may ask for the stage, cancel and commit on another.
class RecordFile : public Implements<IThumbnailCacheFile, IByteStream> {
public:
    /// Where the latest build has come.
    enum class Stage {
        /// No build: the record is the file at path().
        None,
        /// The module writes a build.
        Writing,
        /// A write has failed. Writes are refused, and the module throws the build away.
        Failing,
        /// The host has cancelled the build. Writes are refused, and the module ends it.
        Cancelling,
        /// The module has closed the build. It is whole, unless the module throws it away next.
        Written,
        /// The build is in the record's place.
        Committed,
        /// The build is thrown away, its file gone: the module could not make it, or it was cancelled.
        Discarded,
        /// The build could not be written, as failure() says; its file is gone.
        Unwritable,
    };

    explicit RecordFile(std::filesystem::path path) : path_(std::move(path)) {}
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    Stage stage() const;
    /// From the start of a build until it is thrown away or committed. A build that the module has made whole stays
    /// pending at Written, since the module closes one that it then throws away too: its listeners hear which.
    bool isPending() const;
    /// Why the latest build could not be written, once the stage is Unwritable.
    std::string failure() const;

    /// Refuses the build's further writes, so that the module ends it soon, and throws it away: a build that is whole
    /// already goes too. Nothing once the build is committed.
    void cancel();
    /// Puts a build that is Written in the record's place. Throws why it cannot, and the build is then Unwritable.
    void commit();

    bool openForWriting(RecordOpenMode mode, const ThumbnailSpec* spec) override;
    bool openForReading(RecordOpenMode mode) override;
    void close() override;
    Result discard() override;
    bool isOpen() override;
    IByteStream* getStream() override;

    Result read(void* buffer, int64_t size, int64_t* bytesRead) override;
    Result write(const void* buffer, int64_t size, int64_t* bytesWritten) override;
    Result seek(int64_t position, SeekMode mode, int64_t* newPosition) override;
    Result tell(int64_t* position) override { return seek(0, SeekMode::FromCurrent, position); }

private:
    bool open(const std::filesystem::path& path, std::ios::openmode mode);
    bool isPlainFile() const;
    /// Removes the build's file, and ends in that stage.
    void drop(Stage end);
    void fail(std::string reason);

    const std::filesystem::path path_;
    /// Guards all below.
    mutable std::mutex mutex_;
    Stage stage_ = Stage::None;
    /// The latest build's file, from Writing until it is dropped, or closed after its commit.
    std::optional<OutputFile> built_;
    std::string failure_;
    std::fstream file_;
};

} // namespace Tollerwyn::Host
