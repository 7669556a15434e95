#pragma once

#include "platform/media_foundation_writer.h"

#include <memory>

namespace Tollerwyn::Video {

/// What a transform wants next. An asynchronous one may also send other event types.
enum class TransformMessage : uint32_t {
    Unknown = METransformUnknown, ///< It cannot be asked, or wants nothing at all.
    NeedInput = METransformNeedInput,
    HaveOutput = METransformHaveOutput,
    DrainComplete = METransformDrainComplete,
    TimedOut = 699,
};

/// Lets one loop drive both kinds of transform.
struct ITransformEvents {
    virtual ~ITransformEvents() = default;

    virtual TransformMessage nextMessage() = 0;
    virtual void drainRequested() = 0;
    /// Whether a failure of ProcessOutput means that the drain is complete.
    virtual bool endsDrain(HRESULT failure) const = 0;
};

/// Polls the transform's events for about half a second at a time. Null if it has none.
std::unique_ptr<ITransformEvents> createAsyncTransformEvents(const Platform::ComPtr<IMFTransform>& transform);
/// Asks the transform for its status.
std::unique_ptr<ITransformEvents> createSyncTransformEvents(Platform::ComPtr<IMFTransform> transform, DWORD inputId);

} // namespace Tollerwyn::Video
