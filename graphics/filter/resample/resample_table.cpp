#include "graphics/filter/resample/resample_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <span>

// Precision and order of evaluation decide the last bit of a weight, and through it the pixels. Do not rearrange.

namespace Tollerwyn::Graphics::Resample {

namespace {

/// How the filter lies over the inputs.
struct Window {
    int32_t inputs = 0;
    float scale = 0; ///< Inputs for each output.
    int32_t taps = 0;
    int32_t extension = 0;  ///< How far pairing may move an output's weights; 0 for no pairing.
    float stretch = 0;      ///< Filter units for each input.
    int32_t foldedTaps = 0; ///< Of a filter that is wider than a row of the table.

    int32_t maxFirst() const { return inputs - taps; }
};

int32_t roundUp(int32_t value, int32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

Window layOutWindow(int32_t outputs, int32_t inputs, const TableRecipe& recipe)
{
    Window window{.inputs = inputs, .scale = static_cast<float>(inputs) / static_cast<float>(outputs)};
    const float width = 2.0f * recipe.support;
    const auto wanted = static_cast<int32_t>(std::ceil(recipe.widen ? std::max(window.scale, 1.0f) * width : width));
    window.taps = std::min(wanted, inputs);
    if (recipe.widen && inputs > wanted) {
        window.taps = roundUp(wanted, 2);
        window.extension = static_cast<int32_t>(std::ceil(window.scale));
    }
    window.stretch = width / static_cast<float>(window.taps);

    // Squeezed onto so few inputs, the filter can fall between them, and then its weights add up to nothing.
    if (outputs > inputs && inputs < wanted && (inputs == 1 || inputs == 3 || 2 * inputs == wanted)) {
        window.stretch = 1.0f;
        window.foldedTaps = wanted;
    }
    return window;
}

/// Adds the weights of one output to `row`, and answers its first index.
int32_t weighOutput(std::span<float> row, int32_t output, const Window& window, const TableRecipe& recipe)
{
    // Enlarging puts the first output on the first input, so that the pictures share their top left corner.
    const auto position = static_cast<float>(output);
    const float centre = window.scale >= 1.0f ? (position + 0.5f) * window.scale : position * window.scale + 0.5f;
    const auto start = static_cast<int32_t>(std::floor(centre - recipe.support / window.stretch + 0.5f));
    const int32_t first = std::clamp(start, 0, window.maxFirst());
    if (recipe.support < 1.0f) {
        row[0] = 1.0f;
        return first;
    }

    const bool atEdge = start < 0 || start >= window.maxFirst();
    const int32_t end = start + std::max(static_cast<int32_t>(row.size()), window.foldedTaps);
    for (int32_t input = start; input < end; ++input) {
        const float weight = recipe.filter((static_cast<float>(input) - centre + 0.5f) * window.stretch);
        row[(atEdge ? std::clamp(input, 0, window.inputs - 1) : input) - first] += weight;
    }
    return first;
}

void normaliseWeights(std::span<float> row)
{
    const float sum = std::accumulate(row.begin(), row.end(), 0.0f);
    for (float& weight : row)
        weight /= sum;
}

int16_t toFixedWeight(float weight)
{
    constexpr int32_t kNegligible = 4;
    const float scaled = weight * 32768.0f;
    const int32_t fixed = std::min(static_cast<int32_t>(scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f) >> 1, 32767);
    return static_cast<int16_t>(std::abs(fixed) <= kNegligible ? 0 : fixed);
}

std::span<int16_t> weightsOf(ResampleTable& table, int32_t output)
{
    const auto length = static_cast<size_t>(table.rowLength);
    return std::span(table.weights).subspan(output * length, length);
}

ResampleTable weighOutputs(int32_t outputs, const Window& window, const TableRecipe& recipe)
{
    ResampleTable table;
    table.taps = window.taps;
    table.tapsUsed = window.taps + window.extension;
    table.rowLength = roundUp(table.tapsUsed, recipe.alignment);
    table.firstIndex.resize(roundUp(outputs, ResampleTable::kOutputGroup));
    table.weights.resize(table.firstIndex.size() * table.rowLength);

    std::vector<float> row;
    for (int32_t output = 0; output < outputs; ++output) {
        row.assign(table.rowLength, 0.0f);
        table.firstIndex[output] = static_cast<uint16_t>(weighOutput(row, output, window, recipe));
        normaliseWeights(row);
        std::ranges::transform(row, weightsOf(table, output).begin(), toFixedWeight);
    }
    return table;
}

/// Gives outputs 2m and 2m + 1 one window. Answers the output that lies too far from its partner, if there is one.
std::optional<int32_t> pairFirstIndices(ResampleTable& table, int32_t outputs, const Window& window,
                                        Direction direction)
{
    // Vertical windows stay within the rows of the source where it has room for that.
    const bool keepInside = direction == Direction::Vertical && window.maxFirst() > window.extension;
    const int32_t limit = window.maxFirst() - (keepInside ? window.extension : 0);
    for (int32_t output = 0; output < outputs; ++output) {
        const int32_t first = table.firstIndex[output];
        const int32_t target = output % 2 == 0 ? std::min(first, limit) : table.firstIndex[output - 1];
        const int32_t distance = first - target;
        if (distance > window.extension)
            return output;
        const std::span<int16_t> row = weightsOf(table, output);
        std::fill(row.begin(), std::shift_right(row.begin(), row.end(), distance), int16_t{0});
        table.firstIndex[output] = static_cast<uint16_t>(target);
    }
    return std::nullopt;
}

void printPairingFailure(ResampleTable& table, int32_t unpaired)
{
    for (int32_t output = std::max(unpaired - 1, 0); output <= unpaired; ++output) {
        std::printf("%d: pos: %d, coeffs: ", output, table.firstIndex[output]);
        for (const int16_t weight : weightsOf(table, output))
            std::printf("%d, ", weight);
        std::printf("\n");
    }
}

bool isValidSize(int32_t size)
{
    return size >= 1 && size <= ResampleTable::kMaxSize;
}

} // namespace

std::optional<ResampleTable> buildResampleTable(int32_t outputs, int32_t inputs, const TableRecipe& recipe)
{
    if (recipe.support <= 0.0f || !isValidSize(outputs) || !isValidSize(inputs) || recipe.alignment <= 0 ||
        !std::has_single_bit(static_cast<uint32_t>(recipe.alignment)))
        return std::nullopt;

    Window window = layOutWindow(outputs, inputs, recipe);
    ResampleTable table = weighOutputs(outputs, window, recipe);
    if (window.extension == 0 || !pairFirstIndices(table, outputs, window, recipe.direction))
        return table;

    // At some ratios, such as 61, rounding puts two windows one input further apart than the ratio allows for.
    ++window.extension;
    table = weighOutputs(outputs, window, recipe);
    if (const std::optional<int32_t> unpaired = pairFirstIndices(table, outputs, window, recipe.direction)) {
        printPairingFailure(table, *unpaired);
        return std::nullopt;
    }
    return table;
}

} // namespace Tollerwyn::Graphics::Resample
