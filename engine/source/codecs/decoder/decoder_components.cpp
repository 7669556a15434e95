#include "engine/source/codecs/decoder/decoder_components.h"

#include "core/source/common/memory_buffers.h"
#include "core/source/common/sample_timing.h"

#include <string>

namespace Tollerwyn::Video {

DecoderStatus SampleInputComponent::processSample(IMediaSample* sample)
{
    IPtr<IMediaSample> owned = adopt(sample);
    if (!owned)
        return DecoderStatus::NoSample;
    if (!isAttached())
        return DecoderStatus::Failed;
    item_ = {owned};
    // The stages throw only when something is badly wrong, and the status alone would not say what.
    const auto what = [&owned] {
        const std::optional<int64_t> time = timesOf(owned.get()).presentationTime;
        return time ? "the sample of time " + std::to_string(*time) : std::string("a sample without a time");
    };
    const bool decoded = guardedAndLogged(failures_, what, false, [this] { return startNext(); });
    item_.object.reset();
    return decoded ? DecoderStatus::Ok : item_.status;
}

IPtr<IComponentObject> ProcessingComponent::create(IUnknown* context, DecoderItem& item, ConverterKind kind,
                                                   IPtr<IMediaAttributes> target, IPtr<IImageAllocator> allocator)
{
    const auto factory = query<IElementaryStreamConverterFactory>(context);
    IPtr<IElementaryStreamConverter> converter = adopt(factory ? factory->create(kind) : nullptr);
    if (!converter)
        return nullptr;
    return makeObject<ProcessingComponent>(item, std::move(converter), std::move(target), std::move(allocator));
}

ProcessingComponent::ProcessingComponent(DecoderItem& item, IPtr<IElementaryStreamConverter> converter,
                                         IPtr<IMediaAttributes> target, IPtr<IImageAllocator> allocator)
    : item_(item), converter_(std::move(converter)), target_(std::move(target)), allocator_(std::move(allocator))
{}

bool ProcessingComponent::start()
{
    item_.object = adopt(converter_->convert(item_.object.get(), target_.get(), allocator_.get()));
    if (!item_.object)
        item_.status = DecoderStatus::NotProduced;
    return item_.object != nullptr;
}

bool CodecComponent::start()
{
    const IPtr<IMediaSample> sample = std::move(item_.object);
    const IPtr<ILockableBuffer> buffer = adopt(sample->getBuffer());
    const LockedBufferView locked(buffer.get());
    if (!locked.bytes().empty())
        item_.object = decode(locked.bytes(), adopt(sample->getTiming()).get());
    return item_.object != nullptr;
}

bool FrameOutputComponent::start()
{
    frames_.push(std::move(item_.object));
    return true;
}

uint32_t FrameOutputComponent::control(uint32_t code)
{
    const auto control = static_cast<DecoderControl>(code);
    if (control == DecoderControl::Reset || control == DecoderControl::StartRun)
        frames_.clear();
    return 0;
}

IMediaSample* FrameOutputComponent::getHeldFrame(DecoderStatus* status, const FrameTimeRecord& /*request*/)
{
    IMediaSample* frame = frames_.newest();
    if (status)
        *status = frame ? DecoderStatus::Ok : DecoderStatus::NoFrame;
    return frame;
}

} // namespace Tollerwyn::Video
