#pragma once

#include "morvelt/media_source.h"

// How a host says what lies on its timeline. A registrant is any object that answers IPlaylistClipProvider, or
// IPlaylistClipCollection with IPlaylistLayer. Times are seconds.

namespace Tollerwyn::Video {

struct PlaylistClipRecord {
    double start = 0;
    double end = 0;
    double length = 0;
    /// The media time that is shown at `start`.
    double offset = 0;
    /// Borrowed for the call.
    IVideoStreamHandle* media = nullptr;
};
static_assert(sizeof(PlaylistClipRecord) == 40);

struct IPlaylistClipProvider : IUnknown {
    static constexpr InterfaceId<IPlaylistClipProvider> iid{"ACA39659-CC64-4C83-AE5C-8949097724AB"};

    using ClipVisitor = bool (*)(void* context, const PlaylistClipRecord* clip);

    /// Calls `visit` for each clip, in ascending order.
    virtual void forEachClip(void* context, ClipVisitor visit) = 0;
    virtual int32_t getLayer() = 0;
};

/// It also answers IPlaylistClipMedia.
struct IPlaylistClip : IUnknown {
    virtual Result reserved3() { return Result::NotImplemented; }
    virtual Result reserved4() { return Result::NotImplemented; }
    virtual double getStart() = 0;
    virtual double getLength() = 0;
    virtual double getEnd() = 0;
    virtual double getOffset() = 0;
};

struct IPlaylistClipMedia : IUnknown {
    static constexpr InterfaceId<IPlaylistClipMedia> iid{"95CC3287-6C1E-4162-83EB-231498794EEC"};

    /// Owned.
    virtual IVideoStreamHandle* getMedia() = 0;
};

struct IPlaylistClipEnumerator : IUnknown {
    /// Borrowed; null after the last.
    virtual IPlaylistClip* next() = 0;
};

struct IPlaylistClipCollection : IUnknown {
    static constexpr InterfaceId<IPlaylistClipCollection> iid{"F8E8DDB4-40AD-4660-BB87-FD0EE8D5DA52"};

    /// Owned, or null.
    virtual IPlaylistClipEnumerator* createClipEnumerator() = 0;
};

struct IPlaylistLayer : IUnknown {
    static constexpr InterfaceId<IPlaylistLayer> iid{"69E0874F-136F-40E1-B041-428F2EA80CC5"};

    virtual int32_t getLayer() = 0;
};

/// Changes to the registrants that take effect together, at `commit`. A null registrant answers false. The values are
/// the host's own; the module only records them.
struct IPlaylistEdit : IUnknown {
    static constexpr InterfaceId<IPlaylistEdit> iid{"4AC3A068-2BDE-41D0-813A-A6A4F0B8CCEB"};

    virtual bool addSource(uint64_t value, IUnknown* registrant) = 0;
    virtual bool removeSource(uint64_t value, IUnknown* registrant) = 0;
    virtual bool refreshSource(IUnknown* registrant) = 0;
    virtual bool recordValue(uint64_t value) = 0;
    virtual bool clear() = 0;
    virtual bool commit() = 0;
    virtual void discard() = 0;
    virtual void setCommitOnRelease(bool commit) = 0;
    virtual void reserved11() {}
    virtual void reserved12() {}
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void reserved15() {}
};

} // namespace Tollerwyn::Video
