/*
 * Gives a block from the engine's allocator the interface of a Media Foundation buffer. The buffer
 * owns the block and tracks two sizes: the fixed capacity and the length in use, which never
 * exceeds it. An atomic flag admits one lock at a time.
 */
#include "engine/source/codecs/media_foundation/frame_media_buffer.h"

#include "core/source/common/memory_allocator.h"

namespace Tollerwyn::Video {

namespace {

class FrameMediaBuffer final : public Platform::ComObject<IMFMediaBuffer> {
public:
    // The length may call capacity() here because block_ is declared before length_ and is
    // therefore initialized first.
    FrameMediaBuffer(AllocatedBlock block, bool startEmpty)
        : block_(std::move(block)), length_(startEmpty ? 0 : capacity())
    {}

    HRESULT Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) override
    {
        if (!data)
            return E_INVALIDARG;
        // Comes after the null check, so that a refused call does not leave the buffer locked.
        if (locked_.exchange(true))
            return MF_E_INVALIDREQUEST;
        *data = block_.data();
        // Callers may pass null for either size; store then answers E_POINTER, which is ignored
        // here.
        GetMaxLength(maxLength);
        GetCurrentLength(currentLength);
        return S_OK;
    }

    HRESULT Unlock() override { return locked_.exchange(false) ? S_OK : MF_E_INVALIDREQUEST; }
    HRESULT GetCurrentLength(DWORD* length) override { return store(length_, length); }
    HRESULT GetMaxLength(DWORD* length) override { return store(capacity(), length); }

    HRESULT SetCurrentLength(DWORD length) override
    {
        if (length > capacity())
            return E_INVALIDARG;
        length_ = length;
        return S_OK;
    }

private:
    static HRESULT store(DWORD value, DWORD* out)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }

    DWORD capacity() const { return static_cast<DWORD>(block_.size()); }

    const AllocatedBlock block_;
    DWORD length_;
    std::atomic<bool> locked_{false};
};

} // namespace

Platform::ComPtr<IMFMediaBuffer> createFrameMediaBuffer(IMemoryAllocator* allocator, uint64_t size, uint32_t alignment,
                                                        bool startEmpty)
{
    AllocatedBlock block(allocator, size, alignment);
    // Tests the block's size, not the requested one, because the block may be larger and
    // capacity() casts it to a DWORD.
    if (!block || block.size() > UINT32_MAX)
        return nullptr;
    return Platform::makeComObject<FrameMediaBuffer>(std::move(block), startEmpty);
}

} // namespace Tollerwyn::Video
