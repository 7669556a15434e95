/*
 * Picks the filter, its support and the row alignment for one direction of a resize, and leaves
 * the weights to the general table builder.
 */
#include "graphics/filter/resample/filter_set.h"

namespace Tollerwyn::Graphics::Resample {

namespace {

TableRecipe filterOf(FilterSet set, bool widenTriangle)
{
    switch (set) {
    case FilterSet::Box:
        return {.filter = boxFilter, .support = 0.5f};
    case FilterSet::Triangle:
        return {.filter = triangleFilter, .support = 1.0f, .widen = widenTriangle};
    case FilterSet::Lanczos2:
        return {.filter = lanczos2Filter, .support = 2.0f, .widen = true};
    case FilterSet::Lanczos3:
        return {.filter = lanczos3Filter, .support = 3.0f, .widen = true};
    }
    return {};
}

} // namespace

std::optional<ResampleTable> buildResampleTable(int32_t outputs, int32_t inputs, Direction direction, FilterSet set,
                                                ResampleMode mode)
{
    // With equal heights each output row is its input row, so the cheaper box filter stands in for
    // the chosen one.
    const bool copiesRows = direction == Direction::Vertical && outputs == inputs;
    // This flag affects the triangle filter alone: in plain mode 1920 to 1280 widens it, but 1280
    // to 1920 does not.
    TableRecipe recipe = filterOf(copiesRows ? FilterSet::Box : set, mode != ResampleMode::Narrow && outputs < inputs);
    recipe.direction = direction;
    if (direction == Direction::Horizontal)
        recipe.alignment = recipe.widen ? 8 : 2;
    return buildResampleTable(outputs, inputs, recipe);
}

} // namespace Tollerwyn::Graphics::Resample
