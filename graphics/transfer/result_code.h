#pragma once

#include <cstdint>

namespace Tollerwyn::Graphics::YCbCr {

/// What a transfer answers.
enum class ResultCode : int32_t {
    Ok = 0, ///< Also when there was nothing to do.
    ElementSizeMismatch = -1,
    NotImplemented = -2,
    BadParameters = -3, ///< Planes that are missing, or sizes that disagree.
};

} // namespace Tollerwyn::Graphics::YCbCr
