#pragma once

#include "morvelt/media_source.h"

// The interfaces of the class "VideoFileHandler", besides IHostedComponent. Its initialize() brings up the readers,
// decoders and writers of the whole module: initialize it first, and terminate it when all other work has ended.

namespace Tollerwyn::Video {

struct IAudioAccessStream;

/// What an opened file contains.
struct IFileMediaInfo : IUnknown {
    static constexpr InterfaceId<IFileMediaInfo> iid{"E3E167AF-C4DE-4B96-B554-C8C0879D9CB2"};

    virtual Result reserved3() { return Result::Ok; }
    /// An owned handle that describes the first video stream but cannot play it.
    virtual IVideoStreamHandle* getStreamHandle() = 0;
    virtual bool reserved5() { return false; }
    virtual bool reserved6() { return false; }
    virtual int32_t getAudioStreamCount() = 0;
    virtual bool hasVideo() = 0;
    /// Owned, or null.
    virtual IAudioAccessStream* getAudioStream(int32_t index) = 0;
    /// Owned, or null. Only stream 0 is handed out.
    virtual IVideoStreamHandle* getVideoStream(int32_t index) = 0;
    /// Borrowed, or null: the file and its first video track in one set.
    virtual IMediaAttributes* getMediaInfo() = 0;
    /// Turns to another file. False, with no file open, if no reader takes it.
    virtual Result open(IMediaSource* source) = 0;
};

struct IFileHandler : IUnknown {
    static constexpr InterfaceId<IFileHandler> iid{"A6A23DCE-E052-4BD6-A458-87B46E959966"};

    /// Ok or False; Failed while the handler is not initialized.
    virtual Result canOpen(IMediaSource* source) = 0;
    /// Owned, or null.
    virtual IFileMediaInfo* getMediaInfo(IMediaSource* source) = 0;
};

/// Hosts ask a file handler for this too.
struct IFileHandlerStatus : IUnknown {
    static constexpr InterfaceId<IFileHandlerStatus> iid{"13BF9ACD-509D-472E-8C99-C4A52AA71003"};

    /// Always Ok.
    virtual Result getStatus() = 0;
};

} // namespace Tollerwyn::Video
