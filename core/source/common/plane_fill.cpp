/*
 * Fills rectangles, borders and row spans of a plane with a repeated byte sequence. The plane
 * functions check the pattern, limit the area to the plane and turn element positions into whole
 * groups. PatternFiller then works on bare addresses without knowing the plane's bounds, so that
 * limiting has to come first.
 */
#include "core/source/common/plane_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tollerwyn::Graphics {

namespace {

int32_t groupOf(const FillPattern& pattern)
{
    return std::max<int32_t>(pattern.group, 1);
}

PatternFiller fillerFor(const FillPattern& pattern)
{
    // A pattern that would not fit its 16 bytes, such as 4 elements of 8 bytes, becomes an empty
    // sequence, and the filler then writes nothing instead of reading past the array.
    const size_t size = size_t{pattern.size} * groupOf(pattern);
    return PatternFiller(std::span(pattern.bytes).first(size <= pattern.bytes.size() ? size : 0));
}

bool canFill(const MemPlane& plane, const FillPattern& pattern)
{
    return plane.data && !plane.size().isEmpty() && pattern.size == plane.bytesPerElement;
}

} // namespace

PatternFiller::PatternFiller(std::span<const uint8_t> pattern)
    : size_(pattern.size() <= bytes_.size() ? pattern.size() : 0)
{
    std::copy_n(pattern.begin(), size_, bytes_.begin());
}

void PatternFiller::fillRun(uint8_t* destination, size_t count) const
{
    const size_t total = count * size_;
    if (size_ == 1) {
        std::memset(destination, bytes_[0], total);
    } else if (total > 0) {
        // Doubling what is already there makes wide stores out of a pattern of any size.
        std::memcpy(destination, bytes_.data(), size_);
        // Each pass copies at most what is already written, so source and target never overlap.
        // For 5 repetitions of 3 bytes, done goes 3, 6, 12, and the last pass copies the remaining
        // 3 of 15.
        for (size_t done = size_; done < total; done *= 2)
            std::memcpy(destination + done, destination, std::min(done, total - done));
    }
}

void PatternFiller::fillRect(uint8_t* destination, uint32_t rowBytes, Video::Size size) const
{
    // The width is tested because a negative one would turn into a huge size_t count.
    for (int32_t y = 0; y < size.height && size.width > 0; ++y)
        fillRun(destination + ptrdiff_t{y} * rowBytes, size.width);
}

void PatternFiller::fillSpans(uint8_t* destination, uint32_t rowBytes, float offset, float limit,
                              std::span<const RowSpan> spans, float scale) const
{
    // Ends beyond the row move to its edges, so a span wholly outside becomes empty. With scale
    // 0.5, offset 1 and limit 10, a span from 2.4 to 30 becomes 2 to 10.
    const auto position = [=](float x) { return std::lrint(std::min(limit, std::max(0.0f, scale * x + offset))); };
    for (size_t y = 0; y < spans.size(); ++y) {
        const long start = position(spans[y].start);
        const long end = position(spans[y].end);
        if (end > start)
            fillRun(destination + y * rowBytes + start * size_, end - start);
    }
}

void fillPlaneRect(const MemPlane& plane, const Video::Rect& rect, const FillPattern& pattern)
{
    if (!canFill(plane, pattern))
        return;
    const Video::Rect part = clipToPicture(rect, plane.size());
    const int32_t group = groupOf(pattern);
    // Positions are multiples of the group, and only whole groups are written: with a group of 2,
    // x 6 and width 5 give two groups from element 6, and the last element keeps its value.
    fillerFor(pattern).fillRect(plane.at(part.x / group * group, part.y), plane.rowBytes,
                                {part.width / group, part.height});
}

bool fillBorder(const MemPlane& plane, const Video::Rect& rect, const FillPattern& pattern)
{
    if (!rect.isInside(plane.size()))
        return false;
    const int32_t right = rect.x + rect.width;
    const int32_t bottom = rect.y + rect.height;
    // The strips above and below take the full width and those at the sides only the rectangle's
    // rows, so they do not overlap.
    fillPlaneRect(plane, {0, 0, plane.width, rect.y}, pattern);
    fillPlaneRect(plane, {0, bottom, plane.width, plane.height - bottom}, pattern);
    fillPlaneRect(plane, {0, rect.y, rect.x, rect.height}, pattern);
    fillPlaneRect(plane, {right, rect.y, plane.width - right, rect.height}, pattern);
    // The result speaks only of the rectangle: a pattern that does not fit also ends here, with
    // nothing written.
    return true;
}

bool fillRowSpans(const MemPlane& plane, Point origin, std::span<const RowSpan> spans, const FillPattern& pattern)
{
    if (!canFill(plane, pattern) || spans.empty())
        return false;
    // Spans above or below the plane are skipped: with origin.y at -2, top is 0 and the subspan
    // starts at the third span.
    const int32_t top = std::max(origin.y, 0);
    const int64_t bottom = std::min<int64_t>(plane.height, origin.y + std::ssize(spans));
    if (bottom > top) {
        const int32_t group = groupOf(pattern);
        const int32_t wholeGroups = plane.width / group;
        const float scale = 1.0f / static_cast<float>(group);
        fillerFor(pattern).fillSpans(plane.row(top), plane.rowBytes, static_cast<float>(origin.x) * scale,
                                     static_cast<float>(wholeGroups),
                                     spans.subspan(int64_t{top} - origin.y, bottom - top), scale);
    }
    return true;
}

} // namespace Tollerwyn::Graphics
