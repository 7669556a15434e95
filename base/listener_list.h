#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tollerwyn {

enum class DispatchResult : int32_t {
    Done = 1,
    Refused = 2, ///< Another walk is running, and the list does not allow nested ones.
    Stopped = 3,
};

/// Borrowed listeners that may be added and removed while they are being called. The owner guards it with a lock.
template <class Listener>
class ListenerList {
public:
    struct Entry {
        Listener* listener;
        bool removed; ///< Removed during a walk, and erased when the outermost walk ends.
    };

    explicit ListenerList(bool allowNested = false) : allowNested_(allowNested) {}
    ListenerList(const ListenerList& other) : entries_(other.entries_), allowNested_(other.allowNested_) {}
    ListenerList(ListenerList&& other) noexcept : entries_(std::move(other.entries_)), allowNested_(other.allowNested_)
    {}
    virtual ~ListenerList() = default;

    ListenerList& operator=(ListenerList other) noexcept
    {
        entries_ = std::move(other.entries_);
        allowNested_ = other.allowNested_;
        return *this;
    }

    /// False if it is already listed.
    bool addListener(Listener* listener)
    {
        if (contains(listener))
            return false;
        onAdd(listener);
        entries_.push_back({listener, false});
        return true;
    }

    /// False if it is not listed.
    bool removeListener(Listener* listener)
    {
        const Entry* entry = find(listener);
        if (!entry)
            return false;
        entries_[static_cast<size_t>(entry - entries_.data())].removed = true;
        purge();
        return true;
    }

    void removeAll()
    {
        for (Entry& entry : entries_)
            entry.removed = true;
        purge();
    }

    /// Null if it is not listed.
    const Entry* find(const Listener* listener) const
    {
        const auto found = std::ranges::find_if(
            entries_, [&](const Entry& entry) { return entry.listener == listener && !entry.removed; });
        return found == entries_.end() ? nullptr : &*found;
    }

    bool contains(const Listener* listener) const { return find(listener) != nullptr; }
    bool isEmpty() const { return std::ranges::all_of(entries_, &Entry::removed); }
    bool isDispatching() const { return depth_ > 0; }
    /// Whether a walk would be refused.
    bool isLocked() const { return isDispatching() && !allowNested_; }
    bool allowsNested() const { return allowNested_; }
    void setAllowNested(bool allowNested) { allowNested_ = allowNested; }

    /// Erases the removed entries, unless a walk still needs their places. True if it erased any.
    bool purge()
    {
        if (isDispatching())
            return false;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].removed)
                onRemove(entries_[i].listener);
        }
        return std::erase_if(entries_, [](const Entry& entry) { return entry.removed; }) > 0;
    }

    /// Calls `callback(Listener&)` for those listed now, in order. A callback may answer false to stop the walk.
    template <class Callback>
    DispatchResult dispatch(Callback&& callback)
    {
        if (isLocked())
            return DispatchResult::Refused;
        const Walk walk(*this);
        for (size_t i = 0, count = entries_.size(); i < std::min(count, entries_.size()); ++i) {
            const Entry entry = entries_[i];
            if (entry.removed || !entry.listener)
                continue;
            if constexpr (std::is_void_v<decltype(callback(*entry.listener))>)
                callback(*entry.listener);
            else if (!callback(*entry.listener))
                return DispatchResult::Stopped;
        }
        return DispatchResult::Done;
    }

protected:
    /// For a derived list that owns its listeners.
    virtual void onAdd(Listener* /*listener*/) {}
    virtual void onRemove(Listener* /*listener*/) {}

private:
    struct Walk {
        explicit Walk(ListenerList& walked) : list(walked) { ++list.depth_; }
        ~Walk()
        {
            --list.depth_;
            list.purge();
        }
        ListenerList& list;
    };

    std::vector<Entry> entries_;
    bool allowNested_;
    uint32_t depth_ = 0;
};

} // namespace Tollerwyn
