#pragma once

#include "base/lock.h"
#include "engine/source/output/output_interfaces.h"
#include "engine/source/playback/playlist_timeline.h"
#include "morvelt/playlist.h"

#include <optional>

namespace Tollerwyn::Video {

/// The host's clips as one timeline, with an open stream for each media. Any thread may use it.
///
/// Lookups see a change of the sources only after a refresh or a rebuild.
class PlaylistModel final : public IOutputEnableListener {
public:
    /// Whether no source is registered.
    bool isEmpty();
    /// Reads the registrant's clips, and opens their media.
    void addSource(IUnknown* registrant);
    void removeSource(IUnknown* registrant);
    /// Reads its clips again, and rebuilds.
    void refreshSource(IUnknown* registrant);
    void clear();
    /// Also closes the streams that no clip uses any more.
    void rebuild();

    PlaylistLookupResult findEntryAt(double time);

    /// Has all media read as that; null goes back to their own. False for the codes that describe nothing.
    bool setColorDescription(const ColorCodes* codes);

    void outputEnabled(IVideoOutputLink& output, size_t enabledCount) override;
    void outputDisabled(IVideoOutputLink&, size_t) override {}

private:
    struct Source {
        IPtr<IUnknown> registrant;
        PlaylistEntries entries;
        int32_t layer = 0;
    };

    std::vector<Source>::iterator findSource(IUnknown* registrant);
    void sortSources();
    PlaylistEntries readEntries(IUnknown* registrant);
    std::shared_ptr<const PlaylistMediaFormat> formatOf(IVideoStreamHandle* media);
    IPtr<IMediaAttributes> makeStreamAttributes() const;
    void broadcastStreamAttributes();

    /// Held while the host's registrants and the streams are called. Taken before timelineMutex_.
    FLock editLock_;
    std::vector<Source> sources_; ///< The topmost first.
    std::vector<std::shared_ptr<const PlaylistMediaFormat>> formats_;
    std::optional<ColorCodes> colorCodes_;

    std::mutex timelineMutex_;
    PlaylistTimeline timeline_;
};

} // namespace Tollerwyn::Video
