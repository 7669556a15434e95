#pragma once

#include "platform/media_foundation.h"

#include <functional>

namespace Tollerwyn::Platform::StandIn {

/// A kind of transform that MFTEnumEx can list.
struct TransformClass {
    GUID category;
    std::vector<MFT_REGISTER_TYPE_INFO> inputs;
    std::vector<MFT_REGISTER_TYPE_INFO> outputs;
    std::function<ComPtr<IMFTransform>()> create;
    UINT32 kind = MFT_ENUM_FLAG_SYNCMFT; ///< Synchronous, asynchronous or hardware.
};

std::vector<TransformClass> videoDecoderClasses();
TransformClass aacDecoderClass();
TransformClass h264EncoderClass();

} // namespace Tollerwyn::Platform::StandIn
