/*
 * Implements the attribute methods once for media types, samples and the like, as a template over
 * the interfaces of the final object. The public methods forward to get and set, which search a
 * small list of typed values under one mutex. Values are copied in and out while the lock is held,
 * so a caller never holds a reference into the store.
 */
#pragma once

#include "platform/media_foundation.h"

#include <algorithm>
#include <mutex>
#include <variant>

namespace Tollerwyn::Platform::StandIn {

/// An object whose first interface derives from IMFAttributes. Any thread may use its attributes.
template <class... Interfaces>
class AttributeStore : public ComObject<Interfaces...> {
public:
    HRESULT GetUINT32(REFGUID key, UINT32* value) override { return get(key, *value); }
    HRESULT GetUINT64(REFGUID key, UINT64* value) override { return get(key, *value); }
    HRESULT GetGUID(REFGUID key, GUID* value) override { return get(key, *value); }

    // If get fails the local blob stays empty, so the size is 0 and callers may use it without
    // looking at the result.
    HRESULT GetBlobSize(REFGUID key, UINT32* size) override
    {
        Blob blob;
        const HRESULT result = get(key, blob);
        *size = static_cast<UINT32>(blob.size());
        return result;
    }

    HRESULT GetBlob(REFGUID key, UINT8* bytes, UINT32 capacity, UINT32* size) override
    {
        Blob blob;
        if (const HRESULT result = get(key, blob); FAILED(result))
            return result;
        // A buffer that is too small is left untouched and the size is not reported; ask
        // GetBlobSize first.
        if (blob.size() > capacity)
            return E_NOT_SUFFICIENT_BUFFER;
        std::ranges::copy(blob, bytes);
        if (size)
            *size = static_cast<UINT32>(blob.size());
        return S_OK;
    }

    HRESULT SetUINT32(REFGUID key, UINT32 value) override { return set(key, value); }
    HRESULT SetUINT64(REFGUID key, UINT64 value) override { return set(key, value); }
    HRESULT SetGUID(REFGUID key, REFGUID value) override { return set(key, value); }
    HRESULT SetBlob(REFGUID key, const UINT8* bytes, UINT32 size) override
    {
        return set(key, Blob(bytes, bytes + size));
    }

private:
    using Blob = std::vector<UINT8>;
    struct Item {
        GUID key;
        std::variant<UINT32, UINT64, GUID, Blob> value;
    };

    template <class T>
    HRESULT get(REFGUID key, T& value)
    {
        const std::lock_guard lock(mutex_);
        const auto item = std::ranges::find(items_, key, &Item::key);
        if (item == items_.end())
            return MF_E_ATTRIBUTENOTFOUND;
        // There is no widening: a value stored as UINT32 cannot be read as UINT64.
        if (!std::holds_alternative<T>(item->value))
            return MF_E_INVALIDTYPE;
        value = std::get<T>(item->value);
        return S_OK;
    }

    template <class T>
    HRESULT set(REFGUID key, T value)
    {
        const std::lock_guard lock(mutex_);
        const auto item = std::ranges::find(items_, key, &Item::key);
        // Reusing the item keeps keys unique, which the search relies on.
        Item& target = item == items_.end() ? items_.emplace_back() : *item;
        target.key = key;
        target.value = std::move(value);
        return S_OK;
    }

    // Not recursive: get and set must not call each other or themselves.
    std::mutex mutex_;
    std::vector<Item> items_;
};

} // namespace Tollerwyn::Platform::StandIn
