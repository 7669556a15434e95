/*
 * Extracts the subtype, sizes, apertures and color description from a media type. Color values
 * serve as indexes into tables that hold the matching H.273 codes. There are two ways to read
 * them: readColorCodes fills gaps with fixed defaults, while readStatedColorCodes keeps the
 * caller's codes where the type tells nothing.
 */
#include "engine/source/codecs/media_foundation/media_type_readers.h"

namespace Tollerwyn::Video {

namespace {

// H.273 code points, by Media Foundation's own enumerations.
constexpr uint8_t kPrimaries[] = {0, 0, 1, 4, 5, 6, 7, 2, 2, 9, 10, 11, 2, 12};
// The position is the Media Foundation value, so entries must not be reordered: value 15 gives
// code 16.
constexpr uint8_t kTransfers[] = {1, 8, 2, 2, 4, 1, 6, 13, 4, 9, 10, 2, 1, 1, 2, 16, 18, 2};
constexpr uint8_t kMatrices[] = {2, 1, 6, 7, 9, 9, 0, 4, 8, 11, 12, 13, 14};
constexpr uint8_t kRanges[] = {1, 0, 1, 0, 1, 1, 1};

// An absent key reads as 0 and so takes the table's first entry, not beyondTable. For the transfer
// function that entry is 1, while a value of 18 or more lies past the table's 18 entries.
template <class Code>
Code readCode(IMFMediaType& type, REFGUID key, std::span<const uint8_t> table, Code beyondTable)
{
    const UINT32 value = MFGetAttributeUINT32(&type, key, 0);
    return value < table.size() ? static_cast<Code>(table[value]) : beyondTable;
}

/// Empty for a key that is absent or says "unknown", which is 0 in each of Media Foundation's enumerations.
std::optional<uint8_t> readStatedCode(IMFMediaType& type, REFGUID key, std::span<const uint8_t> table,
                                      uint8_t beyondTable)
{
    UINT32 value = 0;
    if (FAILED(type.GetUINT32(key, &value)) || value == 0)
        return std::nullopt;
    return value < table.size() ? table[value] : beyondTable;
}

/// A code that describes something, in place of the one we have.
template <class Code>
Code described(std::optional<uint8_t> stated, Code unstated)
{
    constexpr uint8_t kReserved = 0;
    constexpr uint8_t kUnspecified = 2;
    // Primaries with the value 7 map to 2, and those with the value 1 map to 0; neither describes
    // anything, so the caller's code stays.
    return stated && *stated != kReserved && *stated != kUnspecified ? static_cast<Code>(*stated) : unstated;
}

// Keeps whole pixels only: the fractional part of each offset is dropped. The blob must fit into
// an MFVideoArea, or the read fails and the answer is empty.
std::optional<Rect> readArea(IMFMediaType& type, REFGUID key)
{
    MFVideoArea area{};
    if (FAILED(type.GetBlob(key, reinterpret_cast<UINT8*>(&area), sizeof area, nullptr)))
        return std::nullopt;
    return Rect{area.OffsetX.value, area.OffsetY.value, area.Area.cx, area.Area.cy};
}

} // namespace

std::optional<GUID> readOutputSubtype(IMFMediaType& type)
{
    GUID subtype{};
    return SUCCEEDED(type.GetGUID(MF_MT_SUBTYPE, &subtype)) ? std::optional(subtype) : std::nullopt;
}

std::optional<Size> readFrameSize(IMFMediaType& type)
{
    UINT32 width = 0;
    UINT32 height = 0;
    if (FAILED(MFGetAttributeSize(&type, MF_MT_FRAME_SIZE, &width, &height)))
        return std::nullopt;
    return Size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Drops the position of the aperture and keeps its width and height.
std::optional<Size> readGeometricApertureSize(IMFMediaType& type)
{
    const auto area = readArea(type, MF_MT_GEOMETRIC_APERTURE);
    return area ? std::optional(area->size()) : std::nullopt;
}

std::optional<Rect> readMinimumDisplayAperture(IMFMediaType& type)
{
    return readArea(type, MF_MT_MINIMUM_DISPLAY_APERTURE);
}

ColorCodes readColorCodes(IMFMediaType& type)
{
    return {readCode(type, MF_MT_VIDEO_PRIMARIES, kPrimaries, ColorPrimaries{}),
            readCode(type, MF_MT_TRANSFER_FUNCTION, kTransfers, ColorTransfer{}),
            readCode(type, MF_MT_YUV_MATRIX, kMatrices, ColorMatrixCode::Unspecified),
            readCode(type, MF_MT_VIDEO_NOMINAL_RANGE, kRanges, ColorRange::Limited)};
}

ColorCodes readStatedColorCodes(IMFMediaType& type, ColorCodes unstated)
{
    // The range skips described(), because 0 is a real code in its table: value 1 maps to 0 and
    // must count as stated. A value beyond the table gives Limited here, whereas for the other
    // three it gives 0 and so the caller's code.
    const auto range = readStatedCode(type, MF_MT_VIDEO_NOMINAL_RANGE, kRanges, uint8_t(ColorRange::Limited));
    return {described(readStatedCode(type, MF_MT_VIDEO_PRIMARIES, kPrimaries, 0), unstated.primaries),
            described(readStatedCode(type, MF_MT_TRANSFER_FUNCTION, kTransfers, 0), unstated.transfer),
            described(readStatedCode(type, MF_MT_YUV_MATRIX, kMatrices, 0), unstated.matrix),
            range ? static_cast<ColorRange>(*range) : unstated.range};
}

} // namespace Tollerwyn::Video
