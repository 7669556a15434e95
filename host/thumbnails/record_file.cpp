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

RecordFile::Stage RecordFile::stage() const
{
    const std::lock_guard lock(mutex_);
    return stage_;
}

bool RecordFile::isPending() const
{
    const Stage stage = this->stage();
    return stage == Stage::Writing || stage == Stage::Failing || stage == Stage::Cancelling || stage == Stage::Written;
}

std::string RecordFile::failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

void RecordFile::cancel()
{
    const std::lock_guard lock(mutex_);
    if (stage_ == Stage::Writing)
        stage_ = Stage::Cancelling;
    else if (stage_ == Stage::Written)
        drop(Stage::Discarded);
}

void RecordFile::commit()
{
    const std::lock_guard lock(mutex_);
    if (stage_ != Stage::Written)
        return;
    // The build stays open for reading, so that it is read whatever later takes the record's place.
    try {
        built_->commit();
    } catch (const std::exception&) {
        // A system that cannot move a file that is open: it is moved closed, and read in its new place.
        const bool wasOpen = file_.is_open();
        file_.close();
        try {
            built_->commit();
        } catch (const std::exception& again) {
            fail(again.what());
            drop(Stage::Unwritable);
            throw;
        }
        if (wasOpen)
            open(path_, std::ios::in);
    }
    stage_ = Stage::Committed;
}

bool RecordFile::open(const std::filesystem::path& path, std::ios::openmode mode)
{
    file_.close();
    file_.clear();
    file_.open(path, mode | std::ios::binary);
    return file_.is_open();
}

void RecordFile::drop(Stage end)
{
    file_.close();
    built_.reset();
    stage_ = end;
}

void RecordFile::fail(std::string reason)
{
    // The first failure is the one that tells.
    if (failure_.empty())
        failure_ = std::move(reason);
}

bool RecordFile::openForWriting(RecordOpenMode, const ThumbnailSpec*)
{
    const std::lock_guard lock(mutex_);
    drop(Stage::None);
    failure_.clear();
    try {
        built_.emplace(path_, ".v2cache");
        errno = 0;
        if (open(built_->partialPath(), std::ios::in | std::ios::out | std::ios::trunc)) {
            stage_ = Stage::Writing;
            return true;
        }
        fail(built_->writeError(reasonOfErrno()).what());
    } catch (const std::exception& error) {
        fail(error.what());
    }
    drop(Stage::Unwritable);
    return false;
}

bool RecordFile::openForReading(RecordOpenMode)
{
    const std::lock_guard lock(mutex_);
    switch (stage_) {
    case Stage::Written:
        return open(built_->partialPath(), std::ios::in);
    case Stage::Committed:
        if (file_.is_open()) {
            file_.clear();
            return file_.seekg(0).good();
        }
        return open(path_, std::ios::in);
    case Stage::Writing:
    case Stage::Failing:
    case Stage::Cancelling:
        return false;
    case Stage::None:
    case Stage::Discarded:
    case Stage::Unwritable:
        break;
    }
    return open(path_, std::ios::in);
}

void RecordFile::close()
{
    const std::lock_guard lock(mutex_);
    file_.close();
    // The module closes a build that it has made whole, and closes and then discards one that it has not.
    switch (stage_) {
    case Stage::Writing:
        stage_ = Stage::Written;
        break;
    case Stage::Failing:
        drop(Stage::Unwritable);
        break;
    case Stage::Cancelling:
        drop(Stage::Discarded);
        break;
    case Stage::Committed:
        // From now on the record is the file at the path, whichever build that is.
        drop(Stage::None);
        break;
    case Stage::None:
    case Stage::Written:
    case Stage::Discarded:
    case Stage::Unwritable:
        break;
    }
}

Result RecordFile::discard()
{
    const std::lock_guard lock(mutex_);
    switch (stage_) {
    case Stage::Writing:
    case Stage::Written:
    case Stage::Cancelling:
        drop(Stage::Discarded);
        return Result::Ok;
    case Stage::Failing:
        drop(Stage::Unwritable);
        return Result::Ok;
    case Stage::Discarded:
    case Stage::Unwritable:
        // A failed build takes nothing away: its own file has gone, and the record that was there stays.
        return Result::Ok;
    case Stage::None:
    case Stage::Committed:
        break;
    }
    drop(Stage::None);
    std::error_code error;
    return okIf(isPlainFile() && std::filesystem::remove(path_, error));
}

bool RecordFile::isOpen()
{
    const std::lock_guard lock(mutex_);
    return file_.is_open() || isPlainFile();
}

IByteStream* RecordFile::getStream()
{
    const std::lock_guard lock(mutex_);
    return file_.is_open() ? this : nullptr;
}

bool RecordFile::isPlainFile() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_, error);
}

Result RecordFile::read(void* buffer, int64_t size, int64_t* bytesRead)
{
    const std::lock_guard lock(mutex_);
    file_.clear();
    file_.read(static_cast<char*>(buffer), size);
    return answer(!file_.bad(), file_.gcount(), bytesRead);
}

Result RecordFile::write(const void* buffer, int64_t size, int64_t* bytesWritten)
{
    const std::lock_guard lock(mutex_);
    if (stage_ != Stage::Writing)
        return answer(false, 0, bytesWritten);
    // A full disk must show now: closing has no way to report it.
    errno = 0;
    if (file_.write(static_cast<const char*>(buffer), size).flush().good())
        return answer(true, size, bytesWritten);
    fail(built_->writeError(reasonOfErrno()).what());
    stage_ = Stage::Failing;
    return answer(false, 0, bytesWritten);
}

Result RecordFile::seek(int64_t position, SeekMode mode, int64_t* newPosition)
{
    const std::lock_guard lock(mutex_);
    const auto origin = mode == SeekMode::FromStart     ? std::ios::beg
                        : mode == SeekMode::FromCurrent ? std::ios::cur
                                                        : std::ios::end;
    const int64_t reached = file_.rdbuf()->pubseekoff(position, origin);
    return answer(reached >= 0, reached, newPosition);
}

} // namespace Tollerwyn::Host
