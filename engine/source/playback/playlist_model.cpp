/*
 * Turns the clips of registered sources into one timeline that is searched by time. Adding or
 * refreshing a source reads its clips and opens a stream for media not met before; rebuild then
 * makes a timeline from the sources and swaps it in. The edit lock covers sources, formats and
 * colour codes, while lookups take only the timeline mutex, so they do not wait for host calls or
 * for streams to open.
 */
#include "engine/source/playback/playlist_model.h"

#include "core/source/common/media_attr.h"
#include "morvelt/implements.h"

#include <algorithm>

namespace Tollerwyn::Video {
namespace {

constexpr int32_t kNoLayer = -1;

// A clip provider's layer wins if the registrant offers both interfaces. With neither it gets -1,
// which sorts below layer 0.
int32_t layerOf(IUnknown* registrant)
{
    if (const auto provider = query<IPlaylistClipProvider>(registrant))
        return provider->getLayer();
    const auto layer = query<IPlaylistLayer>(registrant);
    return layer ? layer->getLayer() : kNoLayer;
}

/// Calls `visit(const PlaylistClipRecord&)` for each clip, whichever way the registrant lists them.
template <class Visitor>
void forEachClip(IUnknown* registrant, Visitor visit)
{
    if (const auto provider = query<IPlaylistClipProvider>(registrant)) {
        provider->forEachClip(&visit, [](void* context, const PlaylistClipRecord* clip) {
            if (clip)
                guarded([&] { (*static_cast<Visitor*>(context))(*clip); });
            return true;
        });
        return;
    }
    const auto collection = query<IPlaylistClipCollection>(registrant);
    const auto clips = collection ? adopt(collection->createClipEnumerator()) : nullptr;
    while (IPlaylistClip* clip = clips ? clips->next() : nullptr) {
        if (const auto holder = query<IPlaylistClipMedia>(clip)) {
            const auto media = adopt(holder->getMedia());
            // The media is held only for this visit, so a visitor that keeps it must take its own
            // reference, as formatOf does.
            visit({clip->getStart(), clip->getEnd(), clip->getLength(), clip->getOffset(), media.get()});
        }
    }
}

} // namespace

bool PlaylistModel::isEmpty()
{
    const FGuard guard(editLock_);
    return sources_.empty();
}

void PlaylistModel::addSource(IUnknown* registrant)
{
    if (!registrant)
        return;
    const FGuard guard(editLock_);
    sources_.push_back({IPtr(registrant), readEntries(registrant)});
    sortSources();
}

void PlaylistModel::removeSource(IUnknown* registrant)
{
    const FGuard guard(editLock_);
    if (const auto source = findSource(registrant); source != sources_.end())
        sources_.erase(source);
}

void PlaylistModel::refreshSource(IUnknown* registrant)
{
    const FGuard guard(editLock_);
    if (const auto source = findSource(registrant); source != sources_.end())
        source->entries = readEntries(registrant);
    // Takes the edit lock again, so that lock must allow nesting within one thread.
    rebuild();
}

void PlaylistModel::clear()
{
    const FGuard guard(editLock_);
    sources_.clear();
}

void PlaylistModel::rebuild()
{
    const FGuard guard(editLock_);
    // Layers are asked for again, since they may have changed after the source was added.
    sortSources();
    std::vector<const PlaylistEntries*> layers;
    for (const Source& source : sources_)
        layers.push_back(&source.entries);
    {
        // Built before the mutex is taken, so that lookups wait only for the swap. The local then
        // holds the old timeline, which is destroyed after the unlock but before the formats are
        // counted below, so it no longer adds to their counts.
        PlaylistTimeline timeline(layers);
        const std::lock_guard replacing(timelineMutex_);
        std::swap(timeline_, timeline);
    }
    // A count of one is this list's own reference.
    std::erase_if(formats_, [](const auto& format) { return format.use_count() == 1; });
}

PlaylistLookupResult PlaylistModel::findEntryAt(double time)
{
    const std::lock_guard guard(timelineMutex_);
    return timeline_.lookup(time);
}

bool PlaylistModel::setColorDescription(const ColorCodes* codes)
{
    if (codes && *codes == ColorCodes{})
        return false;
    const FGuard guard(editLock_);
    colorCodes_ = codes ? std::optional(*codes) : std::nullopt;
    broadcastStreamAttributes();
    return true;
}

void PlaylistModel::outputEnabled(IVideoOutputLink&, size_t enabledCount)
{
    // Only the first output to come on has the streams reconfigured; further ones leave them
    // alone.
    if (enabledCount == 1)
        broadcastStreamAttributes();
}

std::vector<PlaylistModel::Source>::iterator PlaylistModel::findSource(IUnknown* registrant)
{
    return std::ranges::find(sources_, registrant, [](const Source& source) { return source.registrant.get(); });
}

void PlaylistModel::sortSources()
{
    for (Source& source : sources_)
        source.layer = layerOf(source.registrant.get());
    // Highest first, with equal layers keeping their order: 0, 2, -1 becomes 2, 0, -1.
    std::ranges::stable_sort(sources_, std::greater(), &Source::layer);
}

PlaylistEntries PlaylistModel::readEntries(IUnknown* registrant)
{
    PlaylistEntries entries;
    forEachClip(registrant, [&](const PlaylistClipRecord& clip) {
        entries.push_back({clip.start, clip.end, clip.offset, formatOf(clip.media)});
    });
    return entries;
}

std::shared_ptr<const PlaylistMediaFormat> PlaylistModel::formatOf(IVideoStreamHandle* media)
{
    for (const auto& format : formats_) {
        // Compared by address, which cannot be reused while the format holds a reference to its
        // media.
        if (format->media.get() == media)
            return format;
    }
    PlaylistMediaFormat format{IPtr(media)};
    if (IMediaAttributes* info = media ? media->getMediaInfo() : nullptr) {
        MediaAttr::read(info, MediaKey::kMediaFrameRate, format.frameRate);
        format.stream = adopt(media->openAccessStream());
    }
    // A format whose stream fails to open is kept without one, so the same media is not tried
    // again until a rebuild has dropped the format.
    if (format.stream && format.stream->open(makeStreamAttributes().get()) != Result::Ok)
        format.stream.reset();
    return formats_.emplace_back(std::make_shared<PlaylistMediaFormat>(std::move(format)));
}

IPtr<IMediaAttributes> PlaylistModel::makeStreamAttributes() const
{
    auto attributes = createMediaAttributes();
    MediaAttr::write(attributes, MediaKey::kMediaType, "Video");
    MediaAttr::setVideoInternalSuppressErrorMessage(attributes, false);
    if (colorCodes_)
        MediaAttr::setImgColor(attributes, *colorCodes_);
    return attributes;
}

void PlaylistModel::broadcastStreamAttributes()
{
    const FGuard guard(editLock_);
    // Streams already open get the current codes here; later ones get them when formatOf opens
    // them.
    for (const auto& format : formats_) {
        if (format->stream)
            format->stream->reconfigure(makeStreamAttributes().get());
    }
}

} // namespace Tollerwyn::Video
