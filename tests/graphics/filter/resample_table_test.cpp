/*
 * Checks the weight tables that drive the resampler, and the filter functions they are built from.
 * Known tables are compared number by number, and isSound then tests general rules over thousands
 * of size pairs. In a table, output n owns rowLength weights from n * rowLength on, and
 * firstIndex[n] names the input its first weight applies to. Weights are integers in which
 * ResampleTable::kUnitWeight, 16384, stands for one.
 */
#include "graphics/filter/resample/filter_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace Tollerwyn::Graphics::Resample {
namespace {

ResampleTable horizontal(int32_t inputs, int32_t outputs, FilterSet set = FilterSet::Lanczos3)
{
    // The helper takes inputs first, while buildResampleTable takes outputs first.
    return buildResampleTable(outputs, inputs, Direction::Horizontal, set).value();
}

std::vector<int> weightsOf(const ResampleTable& table, int32_t output)
{
    // The whole row is returned, including the zeros that pad it.
    const auto row = table.weights.begin() + output * table.rowLength;
    return {row, row + table.rowLength};
}

TEST(ResampleTable, HalvesWithTheKnownLanczosWeights)
{
    const ResampleTable table = horizontal(64, 32);
    // Lanczos3 reaches 3 inputs to each side, and halving doubles that: 2 * 3 * 2 = 12 taps.
    // Output 11 starts two inputs later but shares its start with output 10, so 14 places are
    // used, and the row is rounded up to 16.
    EXPECT_EQ(table.taps, 12);
    EXPECT_EQ(table.tapsUsed, 14);
    EXPECT_EQ(table.firstIndex[10], 15);
    // Output 10 lies at 10.5 * 2 - 0.5 = 20.5, midway in inputs 15 to 26. The weights add up to
    // 16380, 4 short of one because each is rounded by itself.
    EXPECT_EQ(weightsOf(table, 10),
              (std::vector{60, 246, -557, -1092, 2220, 7313, 7313, 2220, -1092, -557, 246, 60, 0, 0, 0, 0}));
    EXPECT_EQ(table.firstIndex[11], 15);
    EXPECT_EQ(weightsOf(table, 11),
              (std::vector{0, 0, 60, 246, -557, -1092, 2220, 7313, 7313, 2220, -1092, -557, 246, 60, 0, 0}));
}

TEST(ResampleTable, PutsOutputsWhereTheirFilterSays)
{
    // When enlarging, output n lies at input n * inputs / outputs, so every even output falls on
    // an input and takes it whole.
    const ResampleTable doubled = horizontal(20, 40);
    for (int32_t input = 0; input < 20; ++input)
        EXPECT_EQ(weightsOf(doubled, 2 * input).at(input - doubled.firstIndex[2 * input]), ResampleTable::kUnitWeight);

    const ResampleTable nearest = horizontal(30, 10, FilterSet::Box);
    // When shrinking, an output lies in the middle of the inputs it covers: 4.5 * 3 - 0.5 = 13.
    EXPECT_EQ(nearest.firstIndex[4], 13);
    EXPECT_EQ(weightsOf(nearest, 4), (std::vector{16384, 0}));

    // Output 5 lies at 5 * 10 / 40 = 1.25, so input 1 gets three quarters of 16384 and input 2 one
    // quarter.
    EXPECT_EQ(weightsOf(horizontal(10, 40, FilterSet::Triangle), 5), (std::vector{12288, 4096}));
    EXPECT_EQ(horizontal(40, 10, FilterSet::Triangle).taps, 8);
    // Narrow keeps the filter at its own width when shrinking; the line above shows it stretched
    // by four, to 8 taps.
    EXPECT_EQ(buildResampleTable(10, 40, Direction::Horizontal, FilterSet::Triangle, ResampleMode::Narrow)->taps, 2);
    EXPECT_EQ(buildResampleTable(40, 40, Direction::Vertical, FilterSet::Lanczos3)->rowLength, 1);
    // The filter would span 6 * 50 = 300 inputs, but there are only 100, rounded up to a multiple
    // of 8.
    EXPECT_EQ(horizontal(100, 2).rowLength, 104);
}

/// What the passes rely on, and that a flat picture stays flat.
testing::AssertionResult isSound(int32_t inputs, int32_t outputs, Direction direction, FilterSet set)
{
    const auto table = buildResampleTable(outputs, inputs, direction, set);
    const auto failure = [&](const char* what) {
        return testing::AssertionFailure() << inputs << " to " << outputs << ", set " << int(set) << ": " << what;
    };
    if (!table)
        return failure("not built");
    // Horizontal rows hold a multiple of eight weights and outputs go in pairs with a common
    // start. Rows of two weights are exempt.
    const bool paired = direction == Direction::Horizontal && table->rowLength != 2;
    for (int32_t output = 0; output < outputs; ++output) {
        if (paired && (table->rowLength % 8 != 0 || table->firstIndex[output] != table->firstIndex[output & ~1]))
            return failure("not paired");
        const int16_t* weights = table->weights.data() + output * table->rowLength;
        int32_t sum = 0;
        int32_t gain = 0;
        for (int32_t tap = 0; tap < table->rowLength; ++tap) {
            // Only zeros may stand beyond tapsUsed or past the last input, so the padding never
            // adds anything to a result.
            if (weights[tap] != 0 && (tap >= table->tapsUsed || table->firstIndex[output] + tap >= inputs))
                return failure("a weight outside the input");
            sum += weights[tap];
            gain += std::abs(weights[tap]);
        }
        // The sum may miss one by the rounding of the taps. The gain, which ignores signs, bounds
        // how far extreme inputs can drive a result: the halving row above has 22976, under the
        // limit of 32768.
        if (std::abs(sum - ResampleTable::kUnitWeight) > 10 + table->taps || gain >= 2 * ResampleTable::kUnitWeight)
            return failure("wrong gain");
    }
    return testing::AssertionSuccess();
}

TEST(ResampleTable, IsSoundForSmallSizesAndForRatiosThatRoundBadly)
{
    for (const Direction direction : {Direction::Vertical, Direction::Horizontal}) {
        for (const FilterSet set : {FilterSet::Box, FilterSet::Triangle, FilterSet::Lanczos2, FilterSet::Lanczos3}) {
            for (int32_t inputs = 1; inputs <= 32; ++inputs) {
                for (int32_t outputs = 1; outputs <= 32; ++outputs)
                    ASSERT_TRUE(isSound(inputs, outputs, direction, set));
            }
        }
        // Sizes stay within the limit: 503 * 40 is 20120.
        for (const int32_t ratio : {61, 115, 237, 245, 475, 503}) {
            for (const int32_t outputs : {11, 40})
                EXPECT_TRUE(isSound(ratio * outputs, outputs, direction, FilterSet::Lanczos3));
        }
        EXPECT_TRUE(isSound(ResampleTable::kMaxSize, 20000, direction, FilterSet::Lanczos3));
    }
}

TEST(ResampleTable, RefusesSizesAndRecipesThatMakeNoSense)
{
    const TableRecipe recipe{.filter = catmullRomFilter, .support = 2};
    // The recipe is shown to work first, so the refusals in the loop come from the size alone.
    EXPECT_TRUE(buildResampleTable(8, 8, recipe));
    for (const int32_t size : {-1, 0, 65536}) {
        EXPECT_FALSE(buildResampleTable(size, 8, recipe));
        EXPECT_FALSE(buildResampleTable(8, size, recipe));
    }
    EXPECT_FALSE(buildResampleTable(8, 8, {.filter = boxFilter, .support = 0}));
    EXPECT_FALSE(buildResampleTable(8, 8, {.filter = boxFilter, .support = 0.5f, .alignment = 3}));
}

TEST(WeightFunctions, FollowTheirFormulas)
{
    EXPECT_NEAR(lanczos2Filter(-1.5f), -0.063684, 1e-5);
    EXPECT_NEAR(lanczos4Filter(3.5f), -0.012661, 1e-5);
    EXPECT_EQ(lanczos4Filter(4.5f), 0);
    // These values are exact in binary and need no tolerance: 1.5 / 8 - 2.5 / 4 + 1 = 0.5625.
    EXPECT_EQ(catmullRomFilter(0.5f), 0.5625f);
    EXPECT_EQ(catmullRomFilter(-1.5f), -0.0625f);
    // The box includes its left edge and excludes its right one, so an input on the border of two
    // boxes counts in one of them.
    EXPECT_EQ(boxFilter(-0.5f), 1);
    EXPECT_EQ(boxFilter(0.5f), 0);
}

} // namespace
} // namespace Tollerwyn::Graphics::Resample
