/*
 * Holds media data in memory: a buffer has a fixed capacity and a current length, and a sample is
 * a list of such buffers with optional times and attributes. Writers fill a buffer up to its
 * capacity and then set the length, which is what readers go by. A sample refers to the buffers
 * added to it, and copies bytes only when several have to become one.
 */
#include "platform/linux/standins/media_foundation/attribute_store.h"

#include <optional>

using namespace Tollerwyn::Platform;
using Tollerwyn::Platform::StandIn::AttributeStore;

namespace {

// The storage keeps its size for the object's life, so the pointer from Lock stays good as long as
// the buffer does, and Unlock has nothing to do.
class MemoryBuffer final : public ComObject<IMFMediaBuffer> {
public:
    explicit MemoryBuffer(DWORD capacity) : bytes_(capacity) {}

    HRESULT Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) override
    {
        *data = bytes_.data();
        if (maxLength)
            GetMaxLength(maxLength);
        if (currentLength)
            GetCurrentLength(currentLength);
        return S_OK;
    }

    HRESULT Unlock() override { return S_OK; }

    HRESULT GetCurrentLength(DWORD* length) override
    {
        *length = length_;
        return S_OK;
    }

    HRESULT SetCurrentLength(DWORD length) override
    {
        if (length > bytes_.size())
            return E_INVALIDARG;
        length_ = length;
        return S_OK;
    }

    HRESULT GetMaxLength(DWORD* length) override
    {
        *length = static_cast<DWORD>(bytes_.size());
        return S_OK;
    }

private:
    std::vector<BYTE> bytes_;
    // Starts at 0 whatever the capacity: a buffer reads as empty until its writer sets the length.
    DWORD length_ = 0;
};

/// Its times and its list of buffers belong to one thread at a time.
class Sample final : public AttributeStore<IMFSample, IMFAttributes> {
public:
    HRESULT GetSampleTime(LONGLONG* time) override { return read(time_, time, MF_E_NO_SAMPLE_TIMESTAMP); }
    HRESULT GetSampleDuration(LONGLONG* duration) override
    {
        return read(duration_, duration, MF_E_NO_SAMPLE_DURATION);
    }

    HRESULT SetSampleTime(LONGLONG time) override
    {
        time_ = time;
        return S_OK;
    }

    HRESULT SetSampleDuration(LONGLONG duration) override
    {
        duration_ = duration;
        return S_OK;
    }

    HRESULT GetBufferCount(DWORD* count) override
    {
        *count = static_cast<DWORD>(buffers_.size());
        return S_OK;
    }

    HRESULT GetBufferByIndex(DWORD index, IMFMediaBuffer** buffer) override
    {
        return index < buffers_.size() ? buffers_[index].copyTo(buffer) : E_INVALIDARG;
    }

    HRESULT ConvertToContiguousBuffer(IMFMediaBuffer** buffer) override
    {
        // A lone buffer is handed out as it is. Several are merged first, and the merged one
        // replaces them in the sample for good.
        if (buffers_.empty() || (buffers_.size() > 1 && !mergeBuffers()))
            return E_UNEXPECTED;
        return buffers_.front().copyTo(buffer);
    }

    HRESULT AddBuffer(IMFMediaBuffer* buffer) override
    {
        if (!buffer)
            return E_INVALIDARG;
        buffers_.emplace_back(buffer);
        return S_OK;
    }

    HRESULT RemoveAllBuffers() override
    {
        buffers_.clear();
        return S_OK;
    }

    HRESULT GetTotalLength(DWORD* total) override
    {
        *total = 0;
        for (const auto& buffer : buffers_) {
            DWORD length = 0;
            // The sum must fit 32 bits: 3 GiB and 2 GiB together fail instead of wrapping round.
            if (FAILED(buffer->GetCurrentLength(&length)) || __builtin_add_overflow(*total, length, total))
                return E_FAIL;
        }
        return S_OK;
    }

private:
    // Leaves the output untouched when there is no value; makePacket relies on this to keep its
    // default time.
    static HRESULT read(const std::optional<LONGLONG>& value, LONGLONG* out, HRESULT ifAbsent)
    {
        if (!value)
            return ifAbsent;
        *out = *value;
        return S_OK;
    }

    bool mergeBuffers()
    {
        DWORD total = 0;
        if (FAILED(GetTotalLength(&total)))
            return false;
        const auto merged = makeComObject<MemoryBuffer>(total);
        MediaBufferLock target(merged);
        // The new buffer's length is still 0, so the copy goes by its capacity.
        auto position = target.capacity().begin();
        for (const auto& buffer : buffers_) {
            const MediaBufferLock source(buffer);
            if (!source)
                return false;
            position = std::ranges::copy(source.bytes(), position).out;
        }
        // Only after all the copies, so that a buffer that cannot be locked leaves the list as it
        // was.
        buffers_ = {merged};
        return target.setLength(total);
    }

    std::optional<LONGLONG> time_;
    std::optional<LONGLONG> duration_;
    std::vector<ComPtr<IMFMediaBuffer>> buffers_;
};

} // namespace

HRESULT MFCreateSample(IMFSample** sample)
{
    return makeComObject<Sample>().copyTo(sample);
}

HRESULT MFCreateMemoryBuffer(DWORD maxLength, IMFMediaBuffer** buffer)
{
    return makeComObject<MemoryBuffer>(maxLength).copyTo(buffer);
}
