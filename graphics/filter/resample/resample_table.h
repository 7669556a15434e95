#pragma once

#include "graphics/filter/resample/weight_functions.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Tollerwyn::Graphics::Resample {

/// The way a table runs through a plane.
enum class Direction { Vertical, Horizontal };

/// What a table is built from, beside its sizes.
struct TableRecipe {
    WeightFunction filter = nullptr;
    float support = 0;     ///< The distance from which the filter is zero. Below 1, the nearest input is taken.
    int32_t alignment = 1; ///< Of the row length; a power of two.
    bool widen = false;    ///< Stretch the filter over all inputs when shrinking, and pair the outputs.
    Direction direction = Direction::Vertical;
};

/// For each output sample of one direction, the window of inputs that it reads and their weights.
///
/// In a widened table, outputs 2m and 2m + 1 have the same first index. A window may reach past the last input, but
/// only with weights of zero.
struct ResampleTable {
    static constexpr int32_t kMaxSize = 65535;
    static constexpr int16_t kUnitWeight = 16384;
    /// The arrays go on with outputs that weigh nothing up to a multiple of this, so that passes can work in groups.
    static constexpr int32_t kOutputGroup = 16;

    std::vector<uint16_t> firstIndex;
    std::vector<int16_t> weights; ///< `rowLength` for each output. They need not add up to kUnitWeight.
    int32_t rowLength = 0;
    int32_t taps = 0;     ///< Of the filter.
    int32_t tapsUsed = 0; ///< `taps`, and the room by which pairing moves them. Later weights of a row are zero.
};

/// Fails for a size outside 1 to kMaxSize, or a recipe that makes no sense.
std::optional<ResampleTable> buildResampleTable(int32_t outputs, int32_t inputs, const TableRecipe& recipe);

} // namespace Tollerwyn::Graphics::Resample
