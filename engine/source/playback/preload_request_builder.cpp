#include "engine/source/playback/preload_request_builder.h"

namespace Tollerwyn::Video {
namespace {

/// The slots, next to each other, whose frames one stream is to decode.
class PlaylistPreloadTaskContext final : public Implements<ISamplePackageContext> {
public:
    explicit PlaylistPreloadTaskContext(IPtr<IVideoAccessStream> stream) : stream_(std::move(stream)) {}

    std::vector<SamplePackage>& getPackages() override { return packages_; }
    void setPackages(std::vector<SamplePackage> packages) override { packages_ = std::move(packages); }

    bool isContinuedBy(const SampleSlot& slot) const
    {
        return slot.key.stream == stream_.get() && &slot == slots_.back() + 1;
    }

    void add(SampleSlot& slot)
    {
        slots_.push_back(&slot);
        if (packages_.empty() || packages_.back().frameIndex != slot.key.frameIndex)
            packages_.push_back({slot.key.frameIndex, nullptr});
    }

    void decode(ITaskControl& control)
    {
        // The reader is let go between samples, so that a change to the stream need not wait for a long decode.
        const auto group = adopt(stream_->createDecodeTaskGroup(this, false));
        if (!group || !group->execute(&control))
            return;
        for (const SamplePackage& package : packages_) {
            for (SampleSlot* slot : slots_) {
                if (slot->key.frameIndex == package.frameIndex)
                    slot->sample = package.frame;
            }
        }
    }

private:
    const IPtr<IVideoAccessStream> stream_;
    std::vector<SampleSlot*> slots_;
    std::vector<SamplePackage> packages_;
};

} // namespace

bool PreloadRequestBuilder::run(PreloadTask& task)
{
    if (task.frames.empty() || (task.noWait && ring_.isUnread()))
        return false;
    // A reset does not wait for us; what we decode after it is for a playlist or a setting that is no more.
    const uint64_t flushes = ring_.flushes();

    std::vector<SampleSlot> slots(std::min<size_t>(task.frames.size(), SampleSlotRing::kCapacity));
    std::vector<IPtr<PlaylistPreloadTaskContext>> decodes;
    for (size_t i = 0; i < slots.size(); ++i) {
        SampleSlot& slot = slots[i];
        slot.timing = task.frames[i];
        const PlaylistLookupResult found = playlist_.findEntryAt(slot.timing.mappedStart);
        if (!found.stream)
            continue;
        slot.key = {found.frame, found.stream.get(), found.stream->getSerial()};
        slot.sample = ring_.findSample(slot.key);
        if (slot.sample)
            continue;
        if (decodes.empty() || !decodes.back()->isContinuedBy(slot))
            decodes.push_back(makeObject<PlaylistPreloadTaskContext>(found.stream));
        decodes.back()->add(slot);
    }

    // A stream that fails costs only its own frames.
    for (const auto& context : decodes)
        context->decode(task.control);
    if (task.control.isStopped())
        return false;
    ring_.commit(std::move(slots), flushes);
    return true;
}

} // namespace Tollerwyn::Video
