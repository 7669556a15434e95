/*
 * Opens a media source through the reader manager and answers questions about its streams. The
 * open call picks the reader; the attributes are built from it on the first query and kept until
 * another source is opened. Stream counts come from those attributes, while stream objects are
 * created from the reader on request.
 */
#include "engine/source/module/entry/file_media_info.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "engine/source/frameworks/audio/audio_access_stream.h"
#include "engine/source/frameworks/framework_managers.h"
#include "engine/source/module/entry/wiring.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

namespace {

class FileMediaInfo final : public Implements<IFileMediaInfo> {
public:
    Result open(IMediaSource* source) override
    {
        // Opening the current source again succeeds and keeps its reader and attributes. A null
        // source fails and leaves the current one open.
        if (!source || source == source_)
            return okIf(source != nullptr);
        return guarded(Result::False, [&] {
            // The old state goes before the new reader is sought, so that a failed open leaves
            // nothing of the previous source behind.
            source_ = nullptr;
            loaded_ = false;
            reader_.reset();
            clearMediaAttributes(info_);
            if (const auto* readers = findService<ReaderFrameworkManager>())
                reader_ = readers->openReader(source);
            source_ = reader_ ? source : nullptr;
            return okIf(reader_ != nullptr);
        });
    }

    IMediaAttributes* getMediaInfo() override
    {
        // Only success is remembered: after a failed build the next query tries again.
        if (!loaded_)
            guarded([&] { loaded_ = buildVideoMediaInfo(readerMediaInfo(reader_.get()), info_) == Result::Ok; });
        return loaded_ ? info_.get() : nullptr;
    }

    int32_t getAudioStreamCount() override { return MediaAttr::getAudioStreamCount(getMediaInfo()).value_or(0); }
    bool hasVideo() override { return MediaAttr::getVideoStreamCount(getMediaInfo()).value_or(0) > 0; }

    IAudioAccessStream* getAudioStream(int32_t index) override
    {
        // The count loads the attributes if need be, and is 0 when they hold none, so every index
        // is then refused.
        if (index < 0 || index >= getAudioStreamCount())
            return nullptr;
        return guarded<IAudioAccessStream*>(nullptr, [&] {
            return createAudioAccessStream(source_, reader_.get(), static_cast<uint32_t>(index)).take();
        });
    }

    IVideoStreamHandle* getVideoStream(int32_t index) override
    {
        // Only index 0 is served, however many video streams the attributes report.
        return index == 0 && hasVideo() ? makeHandle(0) : nullptr;
    }
    // Does not look at the attributes, so it neither loads them nor requires a video stream.
    IVideoStreamHandle* getStreamHandle() override { return makeHandle(kNoStream); }

private:
    IVideoStreamHandle* makeHandle(int32_t index) const
    {
        return guarded<IVideoStreamHandle*>(
            nullptr, [&] { return createVideoStreamHandle(reader_, index, moduleStreamClasses()).take(); });
    }

    // One object for the whole lifetime. getMediaInfo lends it out, and opening another source
    // clears it in place, so a caller that kept the pointer sees the contents change.
    const IPtr<IMediaAttributes> info_ = createMediaAttributes();
    IPtr<IReaderHandle> reader_;
    IMediaSource* source_ = nullptr; ///< Borrowed; set only while there is a reader.
    bool loaded_ = false;
};

} // namespace

IPtr<IFileMediaInfo> createFileMediaInfo(IMediaSource* source) noexcept
{
    // Creation is guarded as well, since this function is noexcept. If opening fails, the new
    // object is dropped and null is returned.
    const auto info = guarded(IPtr<FileMediaInfo>(), makeObject<FileMediaInfo>);
    return info && info->open(source) == Result::Ok ? info : nullptr;
}

} // namespace Tollerwyn::Video
