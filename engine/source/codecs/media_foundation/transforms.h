#pragma once

#include "core/source/common/media_info.h"
#include "platform/media_foundation.h"

// What the video decoder, the audio decoder and the encoder all do with their transforms. Each uses stream 0 only.
namespace Tollerwyn::Video {

inline constexpr ComponentInfo kMediaFoundationInfo{"Tollerwyn", "Microsoft Media Foundation",
                                                    "(0x0002 << 16 | 0x0070)"};

/// The best transform of a category for that input. Null if there is none, or if it cannot be activated.
Platform::ComPtr<IMFTransform> activateFirstTransform(REFGUID category, UINT32 flags,
                                                      const MFT_REGISTER_TYPE_INFO& input);

/// Sets the first output type of that subtype that the transform offers, and answers it; null on failure.
Platform::ComPtr<IMFMediaType> selectOutputType(IMFTransform& transform, REFGUID subtype);

/// What one ProcessOutput call gave. After a failure there is no sample.
struct TransformOutput {
    HRESULT result = S_OK;
    Platform::ComPtr<IMFSample> sample;
};

/// `target` is null for a transform that supplies its own samples.
TransformOutput processOutput(IMFTransform& transform, Platform::ComPtr<IMFSample> target);

} // namespace Tollerwyn::Video
