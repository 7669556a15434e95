/*
 * Stands for one stream of an opened reader and makes what is asked of it on demand. The thumbnail
 * cache and the media info are made at the first request and kept, both under one lock. Access
 * streams are made anew by each call, from members that never change, so they need no lock.
 */
#include "engine/source/module/entry/video_stream_handle.h"

#include "base/lock.h"
#include "core/source/common/media_info.h"
#include "engine/source/frameworks/framework_managers.h"
#include "engine/source/thumbnail/cache.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

namespace {

class VideoStreamHandle final : public Implements<IVideoStreamHandle> {
public:
    VideoStreamHandle(IPtr<IReaderHandle> source, int32_t streamIndex, StreamClasses classes)
        : classes_(std::move(classes)), streamIndex_(streamIndex), source_(std::move(source))
    {}

    ~VideoStreamHandle() override
    {
        // The cache may outlive this handle through references given out by queryInterface(), and
        // must not go on using it.
        if (thumbnails_)
            thumbnails_->detach();
    }

    Result queryInterface(const Uid& id, void** object) override
    {
        if (!object || id != IStreamThumbnailCache::iid)
            return Implements::queryInterface(id, object);
        const FGuard guard(lock_);
        // If making it throws, the field stays null and the next request tries again.
        if (!thumbnails_)
            guarded([&] { thumbnails_ = classes_.makeThumbnailCache(this); });
        *object = retained<IStreamThumbnailCache>(thumbnails_.get());
        return *object ? Result::Ok : Result::Unexpected;
    }

    IVideoAccessStream* openAccessStream() override
    {
        // Also refuses kNoStream, whose handle only describes.
        if (streamIndex_ < 0 || !source_)
            return nullptr;
        return guarded<IVideoAccessStream*>(
            nullptr, [&] { return classes_.makeAccessStream(source_.get(), streamIndex_).take(); });
    }

    IMediaAttributes* getMediaInfo() override
    {
        const FGuard guard(lock_);
        if (!info_)
            guarded([&] { info_ = buildStreamMediaInfo(readerMediaInfo(source_.get())); });
        // Borrowed: no reference is added for the caller, so it lasts as long as the handle keeps
        // it.
        return info_.get();
    }

private:
    const StreamClasses classes_;
    const int32_t streamIndex_;
    const IPtr<IReaderHandle> source_;
    FLock lock_;
    IPtr<IMediaAttributes> info_;
    IPtr<Thumbnail::Cache> thumbnails_;
};

} // namespace

IPtr<IVideoStreamHandle> createVideoStreamHandle(IPtr<IReaderHandle> source, int32_t streamIndex, StreamClasses classes)
{
    return makeObject<VideoStreamHandle>(std::move(source), streamIndex, std::move(classes));
}

} // namespace Tollerwyn::Video
