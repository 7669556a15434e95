#pragma once

#include "core/source/common/plane_copy.h"

#include <span>

namespace Tollerwyn::Graphics {

/// `group` elements of `size` bytes each, which are written over and over and never split.
struct FillPattern {
    uint16_t size = 0;
    uint16_t group = 1; ///< 0 counts as 1.
    std::array<uint8_t, 16> bytes{};
};

/// The part of a row from `start` up to `end`.
struct RowSpan {
    float start = 0;
    float end = 0;
};

/// Writes runs of one sequence of up to 16 bytes. Counts and positions are in repetitions of it.
class PatternFiller {
public:
    /// An empty or longer sequence writes nothing.
    explicit PatternFiller(std::span<const uint8_t> pattern);

    void fillRun(uint8_t* destination, size_t count) const;
    void fillRect(uint8_t* destination, uint32_t rowBytes, Video::Size size) const;
    /// One span for each row. Its ends are scaled, moved by `offset`, kept within 0 to `limit`, and rounded.
    void fillSpans(uint8_t* destination, uint32_t rowBytes, float offset, float limit, std::span<const RowSpan> spans,
                   float scale) const;

private:
    std::array<uint8_t, 16> bytes_{};
    size_t size_;
};

// The fills write nothing outside the plane, and nothing at all unless the pattern's size is the plane's element size.

void fillPlaneRect(const MemPlane& plane, const Video::Rect& rect, const FillPattern& pattern);

/// Fills all but the rectangle. False if that does not lie in the plane.
bool fillBorder(const MemPlane& plane, const Video::Rect& rect, const FillPattern& pattern);

/// Fills one span of each row from `origin` down. False if the pattern does not fit, or plane or spans are empty.
bool fillRowSpans(const MemPlane& plane, Point origin, std::span<const RowSpan> spans, const FillPattern& pattern);

} // namespace Tollerwyn::Graphics
