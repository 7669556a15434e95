#pragma once

// Media Foundation: the system's on Windows, the stand-in's on Linux.
#include "platform/com.h"

#ifdef _WIN32
#include <codecapi.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mftransform.h>
#else
#include "platform/linux/standins/media_foundation/api.h"
#endif

#include <span>
#include <vector>

namespace Tollerwyn::Platform {

/// The transforms that MFTEnumEx lists, best first. A null type matches any.
inline std::vector<ComPtr<IMFActivate>> listTransforms(REFGUID category, UINT32 flags,
                                                       const MFT_REGISTER_TYPE_INFO* input,
                                                       const MFT_REGISTER_TYPE_INFO* output = nullptr)
{
    IMFActivate** array = nullptr;
    UINT32 count = 0;
    std::vector<ComPtr<IMFActivate>> list;
    if (SUCCEEDED(MFTEnumEx(category, flags, input, output, &array, &count))) {
        for (IMFActivate* activate : std::span(array, count))
            list.push_back(ComPtr<IMFActivate>::adopt(activate));
        CoTaskMemFree(array);
    }
    return list;
}

/// Keeps a buffer locked. Test it before use: the buffer may be null, or may have refused.
class MediaBufferLock {
public:
    explicit MediaBufferLock(ComPtr<IMFMediaBuffer> buffer) : buffer_(std::move(buffer))
    {
        if (buffer_ && FAILED(buffer_->Lock(&data_, &capacity_, &length_)))
            buffer_.reset();
    }
    /// Locks all of a sample's bytes as one run, which merges its buffers if it has several.
    explicit MediaBufferLock(IMFSample& sample) : MediaBufferLock(contiguousBuffer(sample)) {}
    ~MediaBufferLock()
    {
        if (buffer_)
            buffer_->Unlock();
    }
    MediaBufferLock(const MediaBufferLock&) = delete;
    MediaBufferLock& operator=(const MediaBufferLock&) = delete;

    explicit operator bool() const { return static_cast<bool>(buffer_); }

    /// The bytes in use.
    std::span<BYTE> bytes() const { return {data_, length_}; }
    /// All the bytes that may be written.
    std::span<BYTE> capacity() const { return {data_, capacity_}; }

    bool setLength(size_t length)
    {
        if (!buffer_ || length > capacity_ || FAILED(buffer_->SetCurrentLength(static_cast<DWORD>(length))))
            return false;
        length_ = static_cast<DWORD>(length);
        return true;
    }

private:
    static ComPtr<IMFMediaBuffer> contiguousBuffer(IMFSample& sample)
    {
        ComPtr<IMFMediaBuffer> buffer;
        sample.ConvertToContiguousBuffer(buffer.put());
        return buffer;
    }

    ComPtr<IMFMediaBuffer> buffer_;
    BYTE* data_ = nullptr;
    DWORD capacity_ = 0;
    DWORD length_ = 0;
};

} // namespace Tollerwyn::Platform
