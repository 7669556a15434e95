/*
 * Holds the state behind a byte blob, a track list and a list of one segment. The blob's size
 * never exceeds its capacity, and a failed allocation shows as a capacity of 0, not as an
 * exception.
 */
#include "core/source/common/value_objects.h"

#include <algorithm>
#include <new>

namespace Tollerwyn::Video {

DataBlob::DataBlob(uint64_t capacity)
{
    if (capacity > 0 && capacity <= PTRDIFF_MAX)
        data_.reset(new (std::nothrow) uint8_t[capacity]());
    capacity_ = data_ ? capacity : 0;
}

// For null bytes the other constructor allocates nothing, and the size is recorded while data()
// stays null; bytesOf therefore tests the pointer and not just the size.
DataBlob::DataBlob(const uint8_t* bytes, uint64_t size) : DataBlob(bytes ? size : 0)
{
    if (bytes)
        std::copy_n(bytes, capacity_, data_.get());
    else
        capacity_ = size;
    size_ = capacity_;
}

bool DataBlob::setSize(uint64_t size)
{
    if (size > capacity_)
        return false;
    size_ = size;
    return true;
}

std::span<const uint8_t> bytesOf(IDataBlob* blob)
{
    if (!blob || !blob->data())
        return {};
    return {blob->data(), blob->size()};
}

IUnknown* MediaTrackList::itemAt(int32_t index)
{
    return index >= 0 && index < std::ssize(items_) ? items_[index].get() : nullptr;
}

void MediaTrackList::append(IUnknown* item)
{
    // Null never enters the list, so a null from itemAt means an index out of range.
    if (item)
        guarded([&] { items_.emplace_back(item); });
}

void MediaTrackList::remove(IUnknown* item)
{
    if (const auto found = std::ranges::find(items_, item, &IPtr<IUnknown>::get); found != items_.end())
        items_.erase(found);
}

// Hands out the address of a member, valid only as long as this object.
Result SegmentBuffer::getSegments(const MemoryBlock** segments, uint32_t* count)
{
    if (!segments || !count)
        return Result::False;
    *segments = &segment_;
    *count = 1;
    return Result::Ok;
}

} // namespace Tollerwyn::Video
