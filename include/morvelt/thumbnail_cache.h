#pragma once

#include "morvelt/byte_stream.h"
#include "morvelt/host_graphics.h"
#include "morvelt/pixel_format.h"
#include "morvelt/thumbnail_factory.h"

// Thumbnails that are made in the background and kept: every twelfth frame of a stream in a record that the host
// stores, and the frames that the host asks for in a memory cache. Both need the class "ThumbnailCacheManager" to be
// initialized. That class has one instance for each time the library is loaded: once it or the file handler has been
// terminated, it cannot be created again.

namespace Tollerwyn::Video {

/// The channels of a bitmap's pixel, first byte first. Any other value is taken as Bgra.
enum class BitmapLayout : int32_t { Argb = 0, Rgba = 1, Abgr = 2, Bgra = 3 };

enum class BitmapAccessMode : int32_t { ReadWrite = 3 };

/// The host's. The pixels of a bitmap, for as long as this lives.
struct IBitmapPixelAccess : IUnknown {
    virtual BitmapLayout getLayout() = 0;
    virtual void reserved4() {}
    virtual uint8_t* getRow(int32_t y) = 0;
};

/// The host's.
struct IThumbnailBitmap : IUnknown {
    virtual void getSize(SizeF* size) = 0;
    /// Owned, or null.
    virtual IBitmapPixelAccess* accessPixels(BitmapAccessMode mode) = 0;
};

/// A bitmap may answer this, to hear that it has new pixels.
struct IBitmapChangeSink : IUnknown {
    static constexpr InterfaceId<IBitmapChangeSink> iid{"1A3A4656-B0DF-4C36-8C12-87FF8BC4F726"};

    virtual void setChanged(bool changed) = 0;
};

/// The host's.
struct IThumbnailBitmapAllocator : IUnknown {
    virtual void reserved3() {}
    virtual void reserved4() {}
    /// Owned, or null.
    virtual IThumbnailBitmap* createBitmap(const SizeF* size) = 0;
};

/// What a record is going to hold.
struct ThumbnailSpec {
    Size size;
    PixelFormat pixelFormat = PixelFormat::None;
    uint32_t step = 0; ///< Frames per thumbnail.
    uint32_t firstFrame = 0;
};
static_assert(sizeof(ThumbnailSpec) == 20);

enum class RecordOpenMode : uint8_t { Read = 0, Replace = 1 };

/// The host's storage for the record of one stream. It is called by one thread at a time, not always the same.
struct IThumbnailCacheFile : IUnknown {
    /// Both leave the stream at its start.
    virtual bool openForWriting(RecordOpenMode mode, const ThumbnailSpec* spec) = 0;
    virtual bool openForReading(RecordOpenMode mode) = 0;
    virtual void close() = 0;
    /// Throws the record away. It is the only sign that a build has failed or was cancelled.
    virtual Result discard() = 0;
    /// Also true for a record that exists and is closed.
    virtual bool isOpen() = 0;
    virtual void reserved8() {}
    /// Borrowed, or null.
    virtual IByteStream* getStream() = 0;
};

/// The kept thumbnails of one stream. Its IVideoStreamHandle answers `iid`; when the handle has gone, no new
/// thumbnails are made.
struct IStreamThumbnailCache : IUnknown {
    static constexpr InterfaceId<IStreamThumbnailCache> iid{"FEEEF04F-B4AF-434C-AA0B-11D446740A59"};
    static constexpr Uid secondIid{"7ED76BD5-2C41-499F-BC75-2022B3DD6FE0"};

    virtual bool reserved3() { return false; }
    virtual void* reserved4() { return nullptr; }
    /// Owned, or null. That very frame if the memory cache has it, else the record's latest frame at or before it.
    /// A later call may fill the same bitmap again.
    virtual IThumbnailBitmap* getFrame(int32_t frameIndex) = 0;
    /// False unless the storage holds a whole record of this stream.
    virtual bool openForReading() = 0;
    /// Whether a build is running. It is not yet while it waits its turn.
    virtual bool isBusy() = 0;
    /// Has the record made anew. True also if a build is under way already.
    virtual bool requestBuild(uint32_t thumbnailHeight) = 0;
    /// Closes the storage, and drops the stream's thumbnails from the memory cache.
    virtual bool close() = 0;
    virtual Result discard() = 0;
    /// Keeps the storage, closed, and requests a build unless it holds a matching record. Set the allocator first.
    /// False for null, while a build runs, and for another storage while a build waits.
    virtual bool setStorage(IThumbnailCacheFile* storage) = 0;
    /// Borrowed. It must be cleared with null before another is accepted.
    virtual bool setBitmapAllocator(IThumbnailBitmapAllocator* allocator) = 0;
};

/// The host's. It is called on the thumbnail threads, one call at a time.
struct IThumbnailCacheListener : IUnknown {
    /// The build of that IStreamThumbnailCache has come as far as this frame.
    virtual void thumbnailsChanged(IUnknown* source, uint32_t frameIndex) = 0;
    /// A record or a request is complete. Only for listeners that do not answer IThumbnailCacheListener2.
    virtual void workFinished() = 0;
};

struct IThumbnailCacheListener2 : IThumbnailCacheListener {
    static constexpr InterfaceId<IThumbnailCacheListener2> iid{"930B94E5-0BCF-4286-8345-415B16704CC6"};

    virtual void recordReady(IStreamThumbnailCache* cache) = 0;
    virtual void requestFinished(uint32_t requestId) = 0;
};

struct IThumbnailCacheManager : IUnknown {
    static constexpr InterfaceId<IThumbnailCacheManager> iid{"8F6043AE-EA98-4CD3-AAB2-07B91A5BEA2F"};

    /// From 1 to 4095; it starts at 50. A new size empties the cache. False also for the size that it has.
    virtual Result setMemoryCacheSize(uint64_t megabytes) = 0;
    virtual uint64_t getMemoryCacheSize() = 0;
    /// A new id for requestThumbnails.
    virtual uint32_t createRequest() = 0;
    /// The work that was asked for under that id is dropped when the next request under it is queued.
    virtual void cancelRequest(uint32_t requestId) = 0;
    virtual Result reserved7() { return Result::False; }
    virtual void removeRequest(uint32_t requestId) = 0;
    /// Borrowed until it is removed. One that is added twice is called twice.
    virtual void addListener(IThumbnailCacheListener* listener) = 0;
    virtual void removeListener(IThumbnailCacheListener* listener) = 0;
    virtual void clearMemoryCache() = 0;
};

struct IThumbnailRequester : IUnknown {
    static constexpr InterfaceId<IThumbnailRequester> iid{"AF0FFDB8-57D8-4044-A3C5-7DDB1B3CB528"};

    /// Has frames of an IStreamThumbnailCache put into the memory cache, at the size of `rect`, whose edges are rounded
    /// down to even in place. The newest request is served first. Those frames are left out that are there already at
    /// that height or more; if none remains the answer is Ok, and no listener is called.
    /// False during playback and scrubbing, for bad arguments, and if the same work is queued or running.
    virtual Result requestThumbnails(uint32_t requestId, IUnknown* cache, int32_t firstFrame, int32_t lastFrame,
                                     int32_t step, ThumbnailRect* rect) = 0;
};

struct FileTypeText {
    const char* text = nullptr;
    uint64_t length = 0;
};
static_assert(sizeof(FileTypeText) == 16);

struct IFileTypeInfo : IUnknown {
    static constexpr InterfaceId<IFileTypeInfo> iid{"299B6C6B-0873-464E-A9C7-CCB35D2437D6"};

    /// The extension, without its dot, of a "Video Thumbnail Cache": a file that holds a record.
    virtual bool getFileType(FileTypeText* extension) = 0;
};

} // namespace Tollerwyn::Video
