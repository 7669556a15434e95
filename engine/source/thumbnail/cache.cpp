/*
 * Serves the thumbnails of one stream, first from the shared memory cache and then from a record
 * kept in storage that the host hands in. A state value follows that record from missing through
 * requested and busy to valid and opened. Handing in open storage checks its record; if that does
 * not fit, the manager is asked for a build, which comes back here to write the header, append
 * thumbnails and finish. These methods nest under one lock, so its own thread must be able to take
 * it again.
 */
#include "engine/source/thumbnail/cache.h"

#include "engine/source/thumbnail/cache_manager.h"
#include "engine/source/thumbnail/memory_cache.h"

namespace Tollerwyn::Video::Thumbnail {

namespace {
constexpr uint32_t kUsualRecordHeight = 40;
}

IPtr<Cache> Cache::create(IVideoStreamHandle* handle)
{
    const auto stream = StreamIdentity::of(handle->getMediaInfo());
    return stream ? makeObject<Cache>(handle, *stream) : nullptr;
}

IThumbnailBitmap* Cache::getFrame(int32_t frameIndex)
{
    const FGuard guard(lock_);
    if (frameIndex < 0)
        return nullptr;
    return guarded<IThumbnailBitmap*>(nullptr, [&] {
        const auto memory = ThumbnailCacheManager::getMemoryCache();
        if (const auto thumbnail = memory ? memory->find(static_cast<uint32_t>(frameIndex), this) : std::nullopt)
            return memoryBitmap_.fill(*thumbnail, allocator_).take();
        return frameFromRecord(frameIndex).take();
    });
}

// During a build `header_` is empty, so a half-written record yields no frame and getFrame() has
// only the memory cache.
IPtr<IThumbnailBitmap> Cache::frameFromRecord(int64_t frameIndex)
{
    IByteStream* bytes = header_ ? storage_->getStream() : nullptr;
    const auto thumbnail = bytes ? readThumbnailRows(*bytes, *header_, frameIndex) : std::nullopt;
    return thumbnail ? recordBitmap_.fill(*thumbnail, allocator_) : nullptr;
}

bool Cache::setStorage(IThumbnailCacheFile* storage)
{
    const FGuard guard(lock_);
    // Storage cannot be swapped during a build. Handing in the same one again succeeds while the
    // build is merely requested and fails once it is busy.
    if (!storage || isBuilding())
        return storage && storage == storage_.get() && !isBusy();
    storage_ = IPtr(storage);
    state_ = State::NoRecord;
    header_.reset();
    if (storage_->isOpen()) {
        // A record that cannot be looked at may well be a good one.
        if (!storage_->openForReading(RecordOpenMode::Read) || !storage_->getStream())
            return true;
        if (matchesRecord())
            state_ = State::Valid;
        storage_->close();
    }
    if (state_ != State::Valid)
        requestBuild(kUsualRecordHeight);
    return true;
}

bool Cache::openForReading()
{
    const FGuard guard(lock_);
    if (state_ == State::Valid && storage_->openForReading(RecordOpenMode::Read)) {
        // The record is checked anew at each opening, as the file may have changed since. A
        // mismatch asks for no new build.
        state_ = matchesRecord() ? State::Opened : State::NoRecord;
        if (state_ != State::Opened)
            storage_->close();
    }
    return state_ == State::Opened;
}

/// Reads the header of the storage, which has just been opened, and keeps it if the record yields this stream's frames.
bool Cache::matchesRecord()
{
    const bool matches = guarded(false, [&] {
        IByteStream* bytes = storage_->getStream();
        // Kept before it is judged, because frameFromRecord() reads `header_`.
        header_ = bytes ? VidCHeader::read(*bytes) : std::nullopt;
        return header_ && header_->stream.matches(stream_) && header_->isOwnKind() &&
               frameFromRecord(stream_.frameCount - 1);
    });
    if (!matches)
        header_.reset();
    return matches;
}

bool Cache::requestBuild(uint32_t thumbnailHeight)
{
    // Declared ahead of the guard, so this reference is dropped after the guard: dropping the last
    // one waits for threads whose callbacks take `lock_`.
    const auto manager = ThumbnailCacheManager::instance(false);
    const FGuard guard(lock_);
    if (isBuilding())
        return true;
    const bool isQueued =
        manager && guarded(false, [&] { return manager->requestStreamThumbnails(*this, thumbnailHeight); });
    // The state says how far the attempt got. Once the header was begun, the old record is lost
    // and the rest is discarded; before that, the old record stays.
    if (!isQueued && isBuilding())
        finishBuild(false);
    return isQueued;
}

bool Cache::close()
{
    const FGuard guard(lock_);
    if (storage_)
        storage_->close();
    if (state_ == State::Opened)
        state_ = State::Valid;
    // Thumbnails are keyed by this object's address, which a later cache could receive.
    if (const auto memory = ThumbnailCacheManager::getMemoryCache())
        memory->invalidateSource(this);
    return true;
}

Result Cache::discard()
{
    const FGuard guard(lock_);
    if (!storage_)
        return Result::False;
    header_.reset();
    if (!isBuilding())
        state_ = State::NoRecord;
    storage_->close();
    return storage_->discard();
}

bool Cache::setBitmapAllocator(IThumbnailBitmapAllocator* allocator)
{
    const FGuard guard(lock_);
    // One allocator cannot directly replace another: null has to be set in between.
    if (!allocator == !allocator_)
        return false;
    allocator_ = allocator;
    return true;
}

void Cache::detach()
{
    const FGuard guard(lock_);
    handle_ = nullptr;
}

IPtr<IVideoAccessStream> Cache::openAccessStream()
{
    const FGuard guard(lock_);
    return handle_ ? adopt(handle_->openAccessStream()) : nullptr;
}

bool Cache::writeRecordHeader(const VidCHeader& header, const ThumbnailSpec& spec)
{
    const FGuard guard(lock_);
    if (!storage_ || !storage_->openForWriting(RecordOpenMode::Replace, &spec))
        return false;
    // Set before the header is written, so that requestBuild() cleans up if the writing fails.
    state_ = State::Requested;
    header_.reset();
    IByteStream* bytes = storage_->getStream();
    return bytes && header.write(*bytes);
}

void Cache::startBuild()
{
    const FGuard guard(lock_);
    state_ = State::Busy;
}

bool Cache::appendThumbnail(Size size, IMediaSample* frame)
{
    const FGuard guard(lock_);
    IByteStream* bytes = storage_->isOpen() ? storage_->getStream() : nullptr;
    return bytes && writeThumbnailRows(*bytes, size, frame);
}

void Cache::finishBuild(bool succeeded)
{
    const FGuard guard(lock_);
    if (succeeded)
        close();
    else
        discard();
    // Comes last, since close() and discard() leave the state of a running build alone.
    state_ = succeeded ? State::Valid : State::NoRecord;
}

bool Cache::isBuilding() const
{
    const State state = state_;
    return state == State::Requested || state == State::Busy;
}

} // namespace Tollerwyn::Video::Thumbnail
