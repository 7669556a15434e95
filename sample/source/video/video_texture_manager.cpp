/*
 * Keeps the frame sources by id and the streams by source and output, and hands renderers streams
 * that pass their queries on to a shared TextureSource. Changes go through the manager's lock and
 * then the source's. A query takes only the source's lock, so drawing does not wait for the
 * manager. Methods that hold the manager's lock call detachWhere(), which takes it again, so it
 * has to be recursive.
 */
#include "sample/source/video/video_texture_manager.h"

#include "morvelt/implements.h"
#include "sample/source/video/texture_source.h"

#include <cfloat>
#include <cmath>

namespace Tollerwyn::Video {

/// A renderer may still hold it after it has been detached, or after the manager has gone. It then finds nothing.
class VideoTextureManager::TextureStream final : public Implements<ITextureStream> {
public:
    TextureStream(ITextureStreamOwner* owner, std::shared_ptr<TextureSource> source, uint64_t key)
        : owner_(owner), source_(std::move(source)), key_(key)
    {}

    TextureSampleRef query(const FrameRef& request, uint64_t device) override
    {
        // The owner is asked without our locks: it is the one that is drawing, and holds its own.
        ITextureStreamOwner* owner = owner_;
        return owner ? source_->query(request, key_, owner->getTextureFactory(), device) : TextureSampleRef{};
    }

    void detach()
    {
        // Cleared first, so that later queries answer with nothing. A query that is waiting for a
        // frame at this moment finds its cache gone afterwards, and gives an invalid answer.
        owner_ = nullptr;
        source_->removeCache(key_);
    }

private:
    // Atomic because a renderer may query on one thread while another detaches the stream.
    std::atomic<ITextureStreamOwner*> owner_;
    // Shared, so that a stream that outlives the manager or a removed source still has a valid
    // object to call.
    const std::shared_ptr<TextureSource> source_;
    const uint64_t key_;
};

std::unique_ptr<IVideoTextureManager> VideoTextureManager::create()
{
    return std::make_unique<VideoTextureManager>();
}

VideoTextureManager::VideoTextureManager() = default;

VideoTextureManager::~VideoTextureManager()
{
    // Streams that renderers still hold lose their owners here, and do not call them after this.
    detachWhere([](const StreamId&) { return true; });
}

IPtr<ITextureStream> VideoTextureManager::getStream(uint64_t sourceId, uint64_t key)
{
    const FGuard guard(lock_);
    const auto stream = streams_.find({sourceId, key});
    return stream == streams_.end() ? nullptr : stream->second;
}

void VideoTextureManager::setSource(uint64_t sourceId, IFrameSource* source, bool flush)
{
    const FGuard guard(lock_);
    // A source that is set again keeps its TextureSource, and with it the attached streams and
    // their caches. Setting null also keeps it, and queries then answer that there is no picture.
    if (!sources_.contains(sourceId))
        sources_.emplace(sourceId, std::make_shared<TextureSource>(rate_));
    sources_.at(sourceId)->setSource(source, flush);
}

bool VideoTextureManager::removeSource(uint64_t sourceId)
{
    const FGuard guard(lock_);
    // The streams go before the source, so none stays listed under an id that has no source.
    detachWhere([&](const StreamId& id) { return id.sourceId == sourceId; });
    return sources_.erase(sourceId) != 0;
}

IPtr<ITextureStream> VideoTextureManager::attachStream(uint64_t sourceId, uint64_t key, ITextureStreamOwner* owner)
{
    const FGuard guard(lock_);
    const auto source = sources_.find(sourceId);
    // The source must have been set before a stream can attach to it.
    if (source == sources_.end() || !owner)
        return nullptr;
    source->second->addCache(key);
    return streams_.try_emplace({sourceId, key}, makeObject<TextureStream>(owner, source->second, key)).first->second;
}

bool VideoTextureManager::detachStream(uint64_t sourceId, uint64_t key)
{
    return detachWhere([&](const StreamId& id) { return id == StreamId{sourceId, key}; });
}

bool VideoTextureManager::removeStreams(uint64_t key)
{
    return detachWhere([&](const StreamId& id) { return id.key == key; });
}

void VideoTextureManager::setRate(double framesPerSecond)
{
    const FGuard guard(lock_);
    // An unchanged rate is not passed on. Sources made later get the stored rate when they are
    // constructed.
    if (std::abs(framesPerSecond - rate_) > DBL_EPSILON) {
        rate_ = framesPerSecond;
        for (const auto& [id, source] : sources_)
            source->setRate(rate_);
    }
}

void VideoTextureManager::setOutputDelays(double minimumDelay, double, uint64_t key, double streamDelay)
{
    const FGuard guard(lock_);
    // Each cache is sized against the least delay, but only those under `key` take the new delay
    // of their own. A cache attached later starts with a delay of 0 and room for two entries until
    // the next call.
    for (const auto& [id, source] : sources_)
        source->setOutputDelay(minimumDelay, key, streamDelay);
}

void VideoTextureManager::flushSource(uint64_t sourceId)
{
    const FGuard guard(lock_);
    if (const auto source = sources_.find(sourceId); source != sources_.end())
        source->second->flush();
}

bool VideoTextureManager::detachWhere(const std::function<bool(const StreamId&)>& matches)
{
    const FGuard guard(lock_);
    // Detaches each match before its entry is erased, since the map may hold the last reference to
    // the stream. The result tells whether at least one stream went.
    return std::erase_if(streams_, [&](const auto& attached) {
               const bool goes = matches(attached.first);
               if (goes)
                   attached.second->detach();
               return goes;
           }) != 0;
}

} // namespace Tollerwyn::Video
