#pragma once

#include <algorithm>
#include <vector>

namespace Tollerwyn {

/// Borrowed pointers, in order.
template <class T>
using PointerArray = std::vector<T*>;

/// Removes the first element that equals the value; false if there is none.
template <class Sequence, class Value>
bool removeValue(Sequence& sequence, const Value& value)
{
    const auto found = std::find(sequence.begin(), sequence.end(), value);
    if (found == sequence.end())
        return false;
    sequence.erase(found);
    return true;
}

template <class Sequence, class Value>
bool containsValue(const Sequence& sequence, const Value& value)
{
    return std::find(sequence.begin(), sequence.end(), value) != sequence.end();
}

} // namespace Tollerwyn
