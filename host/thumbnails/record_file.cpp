#include "host/thumbnails/record_file.h"

#include "host/file_rights.h"

#include <cerrno>

namespace Tollerwyn::Host {

namespace {

Result answer(bool succeeded, int64_t value, int64_t* out)
{
    if (out)
        *out = value;
    return succeeded ? Result::Ok : Result::Failed;
}

} // namespace

RecordFile::~RecordFile()
{
    // A build that was written whole but never read is kept all the same.
    if (pending_ == Pending::Written)
        guarded([&] { keepBuild(); });
    file_.close();
}

bool RecordFile::open(const std::filesystem::path& path, std::ios::openmode mode)
{
    file_.close();
    file_.open(path, mode | std::ios::binary);
    return file_.is_open();
}

bool RecordFile::openForWriting(RecordOpenMode, const ThumbnailSpec*)
{
    file_.close();
    built_.reset();
    pending_ = Pending::None;
    try {
        built_.emplace(path_, ".v2cache");
        errno = 0;
        writeFailed_ = !open(built_->partialPath(), std::ios::in | std::ios::out | std::ios::trunc);
        if (writeFailed_)
            failure_ = built_->writeError(reasonOfErrno()).what();
    } catch (const std::exception& error) {
        failure_ = error.what();
        writeFailed_ = true;
    }
    if (writeFailed_)
        built_.reset();
    else
        pending_ = Pending::Writing;
    build_ = writeFailed_ ? Build::Unwritable : Build::Started;
    return !writeFailed_;
}

bool RecordFile::openForReading(RecordOpenMode)
{
    if (pending_ == Pending::Written)
        return keepBuild();
    if (pending_ == Pending::Kept && file_.is_open()) {
        file_.clear();
        return file_.seekg(0).good();
    }
    return open(path_, std::ios::in);
}

void RecordFile::close()
{
    file_.close();
    // The module closes a build that has succeeded, and closes and then discards one that has not.
    if (pending_ == Pending::Writing && !writeFailed_)
        pending_ = Pending::Written;
    if (pending_ == Pending::Kept) {
        built_.reset();
        pending_ = Pending::None;
    }
}

bool RecordFile::keepBuild()
{
    // The build is read from its own file, which stays that build's whatever later takes the record's place.
    open(built_->partialPath(), std::ios::in);
    pending_ = Pending::Kept;
    try {
        built_->commit();
    } catch (const std::exception&) {
        // A system that cannot move a file that is open: it is moved closed, and read in its new place.
        file_.close();
        try {
            built_->commit();
        } catch (const std::exception& again) {
            failure_ = again.what();
            build_ = Build::Unwritable;
            built_.reset();
            pending_ = Pending::None;
            return false;
        }
    }
    return file_.is_open() || open(path_, std::ios::in);
}

Result RecordFile::discard()
{
    file_.close();
    const bool wasBuilding = pending_ == Pending::Writing || pending_ == Pending::Written;
    built_.reset();
    pending_ = Pending::None;
    build_ = writeFailed_ ? Build::Unwritable : Build::Discarded;
    // A failed build takes nothing away: its own file goes, and the record that was there stays.
    if (wasBuilding || writeFailed_)
        return Result::Ok;
    std::error_code error;
    return okIf(isPlainFile() && std::filesystem::remove(path_, error));
}

bool RecordFile::isOpen()
{
    return file_.is_open() || isPlainFile();
}

bool RecordFile::isPlainFile() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_, error);
}

Result RecordFile::read(void* buffer, int64_t size, int64_t* bytesRead)
{
    file_.clear();
    file_.read(static_cast<char*>(buffer), size);
    return answer(!file_.bad(), file_.gcount(), bytesRead);
}

Result RecordFile::write(const void* buffer, int64_t size, int64_t* bytesWritten)
{
    // A full disk must show now: closing has no way to report it.
    errno = 0;
    const bool isWritten = file_.write(static_cast<const char*>(buffer), size).flush().good();
    if (!isWritten && !writeFailed_ && built_)
        failure_ = built_->writeError(reasonOfErrno()).what();
    writeFailed_ |= !isWritten;
    return answer(isWritten, isWritten ? size : 0, bytesWritten);
}

Result RecordFile::seek(int64_t position, SeekMode mode, int64_t* newPosition)
{
    const auto origin = mode == SeekMode::FromStart     ? std::ios::beg
                        : mode == SeekMode::FromCurrent ? std::ios::cur
                                                        : std::ios::end;
    const int64_t reached = file_.rdbuf()->pubseekoff(position, origin);
    return answer(reached >= 0, reached, newPosition);
}

} // namespace Tollerwyn::Host
