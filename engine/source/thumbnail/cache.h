#pragma once

#include "base/lock.h"
#include "engine/source/frameworks/video_access_stream.h"
#include "engine/source/thumbnail/record.h"
#include "morvelt/implements.h"
#include "morvelt/media_source.h"

namespace Tollerwyn::Video::Thumbnail {

/// Serves the thumbnails of one stream from the memory cache and from its record, and sees the record through a build.
///
/// Any thread may call it. Its lock is held for every call of the host's storage and bitmaps. It comes after the
/// manager's listener lock, and before the locks of the stream handle, the memory cache and the threads.
class Cache final : public Implements<IStreamThumbnailCache> {
public:
    /// Answered by no object but this module's own, so that a host's object is never taken for one.
    static constexpr InterfaceId<Cache> iid{"DEE3C736-364B-40C5-A720-2885204C87F6"};

    /// Null if the stream does not state its rate, length and size. The handle is borrowed until detach().
    static IPtr<Cache> create(IVideoStreamHandle* handle);

    Cache(IVideoStreamHandle* handle, const StreamIdentity& stream) : stream_(stream), handle_(handle) {}
    ~Cache() override { close(); }

    IThumbnailBitmap* getFrame(int32_t frameIndex) override;
    bool openForReading() override;
    bool isBusy() override { return state_ == State::Busy; }
    bool requestBuild(uint32_t thumbnailHeight) override;
    bool close() override;
    Result discard() override;
    bool setStorage(IThumbnailCacheFile* storage) override;
    bool setBitmapAllocator(IThumbnailBitmapAllocator* allocator) override;

    /// For the handle to call before it dies.
    void detach();
    /// A new, closed stream; null once the handle has gone.
    IPtr<IVideoAccessStream> openAccessStream();
    const StreamIdentity& stream() const { return stream_; }

    // The steps of a build. The first belongs to requestBuild(), which tidies up if the build is not queued after all.

    /// Replaces the record. False if there is no storage, or it fails.
    bool writeRecordHeader(const VidCHeader& header, const ThumbnailSpec& spec);
    void startBuild();
    bool appendThumbnail(Size size, IMediaSample* frame);
    /// Marks the record valid, or else discards it.
    void finishBuild(bool succeeded);

private:
    void* findInterface(const Uid& id) override { return id == iid ? this : Implements::findInterface(id); }

    enum class State { NoRecord, Requested, Busy, Valid, Opened };

    bool isBuilding() const;
    bool matchesRecord();
    IPtr<IThumbnailBitmap> frameFromRecord(int64_t frameIndex);

    const StreamIdentity stream_;
    FLock lock_;
    std::atomic<State> state_{State::NoRecord};
    IVideoStreamHandle* handle_;
    IPtr<IThumbnailCacheFile> storage_;
    std::optional<VidCHeader> header_; ///< Only of a record that has been read and matches; never during a build.
    IThumbnailBitmapAllocator* allocator_ = nullptr;
    ReusedBitmap recordBitmap_;
    ReusedBitmap memoryBitmap_;
};

} // namespace Tollerwyn::Video::Thumbnail
