#include "host/thumbnails/record_file.h"

namespace Tollerwyn::Host {

namespace {

Result answer(bool succeeded, int64_t value, int64_t* out)
{
    if (out)
        *out = value;
    return succeeded ? Result::Ok : Result::Failed;
}

} // namespace

bool RecordFile::open(std::ios::openmode mode)
{
    file_.close();
    file_.open(path_, mode | std::ios::binary);
    return file_.is_open();
}

bool RecordFile::openForWriting(RecordOpenMode, const ThumbnailSpec*)
{
    writeFailed_ = !open(std::ios::out | std::ios::trunc);
    build_ = writeFailed_ ? Build::Unwritable : Build::Started;
    return !writeFailed_;
}

bool RecordFile::openForReading(RecordOpenMode)
{
    return open(std::ios::in);
}

Result RecordFile::discard()
{
    std::error_code error;
    const bool isRemoved = isPlainFile() && std::filesystem::remove(path_, error);
    build_ = writeFailed_ ? Build::Unwritable : Build::Discarded;
    return okIf(isRemoved);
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
    const bool isWritten = file_.write(static_cast<const char*>(buffer), size).flush().good();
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
