#pragma once

#include "morvelt/media_attributes.h"

namespace Tollerwyn::Video {

/// The UTF-16 units, terminator included, of every buffer that a host writes a path into.
inline constexpr int32_t kPathBufferUnits = 1024;

/// A media file of the host. The module borrows it: the host keeps it alive while anything opened from it lives.
struct IMediaSource : IUnknown {
    virtual Result getPath(char16_t* path) = 0;
    virtual Result reserved4() { return Result::NotImplemented; }
    virtual Result reserved5() { return Result::NotImplemented; }
    /// The text that is published as "VideoStreamFile".
    virtual Result getStreamFileText(char16_t* text) = 0;
};

/// A media source also answers this. The extension, without its dot, decides which readers are tried.
struct IHostPath : IUnknown {
    static constexpr InterfaceId<IHostPath> iid{"ABB7F02D-FB4C-40CC-818F-7450366BE173"};

    virtual Result reservedPath3() { return Result::NotImplemented; }
    virtual Result reservedPath4() { return Result::NotImplemented; }
    virtual Result reservedPath5() { return Result::NotImplemented; }
    virtual Result reservedPath6() { return Result::NotImplemented; }
    virtual Result reservedPath7() { return Result::NotImplemented; }
    virtual Result reservedPath8() { return Result::NotImplemented; }
    virtual Result reservedPath9() { return Result::NotImplemented; }
    virtual Result reservedPath10() { return Result::NotImplemented; }
    virtual Result reservedPath11() { return Result::NotImplemented; }
    virtual Result reservedPath12() { return Result::NotImplemented; }
    virtual Result reservedPath13() { return Result::NotImplemented; }
    virtual Result reservedPath14() { return Result::NotImplemented; }
    virtual Result reservedPath15() { return Result::NotImplemented; }
    virtual Result getExtension(char16_t* extension) = 0;
};

/// The extensions, in lower case and without their dot, of the files that the module's own reader opens. A file with
/// any other extension needs a reader plug-in of the host.
inline constexpr const char* kBuiltInReaderExtensions[] = {"mov", "mp4", "m4a", "m4b", "m4r"};

struct IVideoAccessStream;

/// One video stream of an opened file: the media that a host names in its clips and thumbnail requests.
struct IVideoStreamHandle : IUnknown {
    static constexpr InterfaceId<IVideoStreamHandle> iid{"C1781A12-5EF5-48CF-BCD7-BBE50D3215F7"};

    /// For the module's own use. Owned, or null.
    virtual IVideoAccessStream* openAccessStream() = 0;
    /// Borrowed; null for a file without a usable video track.
    virtual IMediaAttributes* getMediaInfo() = 0;
};

} // namespace Tollerwyn::Video
