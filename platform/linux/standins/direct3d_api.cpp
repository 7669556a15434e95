/*
 * Runs a small part of Direct3D 11 on the processor: textures are byte vectors, shaders are
 * function pointers, and a dispatch calls its kernel row by row on several threads. The device
 * checks descriptions and creates the objects, a view settles on one plane of a texture when it is
 * made, and the context hands the bound planes to the kernel. One mutex in the context orders
 * bindings, copies, maps and dispatches. A global restart counter decides whether a device is
 * lost; after that, creation and mapping fail, while copies, updates and dispatches do nothing.
 */
#include "platform/compute_program.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace Tollerwyn::Platform::StandIn {

namespace {

constexpr UINT kLargestTextureSide = 16384;
// Rows are padded to a multiple of this, so code that walks a texture must step by the pitch and
// not by the width.
constexpr size_t kRowAlignment = 64;
// Includes the thread that calls Dispatch.
constexpr unsigned kMostThreads = 8;

/// A device works for as long as the driver that it was made under.
std::atomic<unsigned> driverRestarts{0};

/// Of the first plane. Zero for a format that the device lacks.
size_t texelBytes(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R8_UNORM:
    case DXGI_FORMAT_NV12:
        return 1;
    case DXGI_FORMAT_R8G8_UNORM:
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_P010:
        return 2;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R16G16_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        return 4;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        return 8;
    default:
        return 0;
    }
}

bool hasChromaPlane(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_NV12 || format == DXGI_FORMAT_P010;
}

/// An object that a device made.
template <class Interface>
class Child : public ComObject<Interface> {
public:
    explicit Child(ID3D11Device* device) : device_(device) {}

    void GetDevice(ID3D11Device** device) override { device_.copyTo(device); }

private:
    // Keeps the device alive for as long as any of its children exists.
    const ComPtr<ID3D11Device> device_;
};

// Takes its own copy of the contents, so the caller's memory need not outlive the creation.
struct Buffer final : Child<ID3D11Buffer> {
    Buffer(ID3D11Device* device, const std::byte* contents, size_t size)
        : Child(device), bytes(contents, contents + size)
    {}

    const std::vector<std::byte> bytes;
};

struct Shader final : Child<ID3D11ComputeShader> {
    Shader(ID3D11Device* device, ComputeKernel code) : Child(device), kernel(code) {}

    const ComputeKernel kernel;
};

/// The chroma rows of a video texture follow its luma rows, at the same pitch.
struct Texture final : Child<ID3D11Texture2D> {
    // A 100 by 50 NV12 texture has 100 bytes in a row, a pitch of 128 and 50 + 25 = 75 rows, which
    // takes 9600 bytes.
    Texture(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& wanted)
        : Child(device), description(wanted), rowBytes(wanted.Width * texelBytes(wanted.Format)),
          rowPitch((rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment),
          rows(wanted.Height + (hasChromaPlane(wanted.Format) ? wanted.Height / 2 : 0)), bytes(rows * rowPitch)
    {}

    void GetDesc(D3D11_TEXTURE2D_DESC* out) override { *out = description; }

    // `pitch` is the distance between rows in the caller's data and may differ from `rowPitch`.
    // The data must hold `rows` rows, chroma included; the padding of the texture is left alone.
    void write(const void* data, size_t pitch)
    {
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(&bytes[row * rowPitch], static_cast<const std::byte*>(data) + row * pitch, rowBytes);
    }

    /// Has no data if no plane has that format.
    TexelView plane(DXGI_FORMAT format)
    {
        const UINT width = description.Width;
        const UINT height = description.Height;
        if (!hasChromaPlane(description.Format))
            return format == description.Format ? TexelView{bytes.data(), rowPitch, width, height, format}
                                                : TexelView{};
        // P010 has samples of 16 bits and NV12 of 8, so their planes go by different formats.
        const bool deep = description.Format == DXGI_FORMAT_P010;
        if (format == (deep ? DXGI_FORMAT_R16_UNORM : DXGI_FORMAT_R8_UNORM))
            return {bytes.data(), rowPitch, width, height, format};
        // A chroma texel is a pair of samples, so half as many of them fill a row of the same
        // bytes. For NV12 at 1920 by 1080, this plane is 960 by 540 and begins at row 1080.
        if (format == (deep ? DXGI_FORMAT_R16G16_UNORM : DXGI_FORMAT_R8G8_UNORM))
            return {&bytes[height * rowPitch], rowPitch, width / 2, height / 2, format};
        return {};
    }

    // Members are initialized in the order declared here, and the constructor relies on it:
    // `rowBytes` must precede `rowPitch`, and `bytes` must follow both `rowPitch` and `rows`.
    const D3D11_TEXTURE2D_DESC description;
    const size_t rowBytes;
    const size_t rowPitch;
    const size_t rows;
    std::vector<std::byte> bytes;
    // While this is set, a second Map is refused and CopyResource does not write to the texture.
    bool mapped = false;
};

template <class Interface>
struct View final : Child<Interface> {
    View(ID3D11Device* device, Texture* of, const TexelView& plane)
        : Child<Interface>(device), texture(of), texels(plane)
    {}

    // `texels` points into the bytes of this texture, so the reference must last as long as the
    // view does.
    const ComPtr<Texture> texture;
    const TexelView texels;
};

/// Holds what is bound, and so keeps the device alive until that is unbound.
class Context final : public ID3D11DeviceContext {
public:
    explicit Context(ID3D11Device& device) : device_(device) {}

    HRESULT QueryInterface(REFIID id, void** object) override
    {
        *object = nullptr;
        return id == iidOf<ID3D10Multithread>() ? device_.QueryInterface(id, object) : E_NOINTERFACE;
    }
    // The context is a member of the device and shares its count, so a reference to either keeps
    // both alive.
    ULONG AddRef() override { return device_.AddRef(); }
    ULONG Release() override { return device_.Release(); }
    void GetDevice(ID3D11Device** device) override { ComPtr(&device_).copyTo(device); }

    void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT) override
    {
        // The shader counts as an array of one slot, so it takes the same locked path as the other
        // bindings.
        bind(shader_, 0, 1, &shader);
    }
    void CSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views) override
    {
        bind(inputs_, first, count, views);
    }
    void CSSetUnorderedAccessViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                   const UINT*) override
    {
        bind(outputs_, first, count, views);
    }
    void CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override
    {
        bind(constants_, first, count, buffers);
    }

    void Dispatch(UINT groupsAcross, UINT groupsDown, UINT groupsDeep) override
    {
        // Held until the last row is finished, so neither the bindings nor the textures can be
        // changed through the context while kernels run.
        const std::lock_guard lock(mutex_);
        if (!shader_[0] || groupsDeep == 0 || isLost())
            return;
        // An empty slot reaches the kernel as a view without data.
        const auto texelsOf = [](const auto& view) { return view ? view->texels : TexelView{}; };
        ComputeBindings bindings{texelsOf(inputs_[0]), texelsOf(outputs_[0]), texelsOf(outputs_[1])};
        if (constants_[0])
            bindings.b0 = constants_[0]->bytes;

        std::atomic<UINT> nextRow{0};
        const auto work = [&] {
            // The atomic counter gives each row to exactly one worker, and a slow row does not
            // hold up the others. Kernels must therefore tolerate rows running at the same time
            // and in any order.
            for (UINT row = nextRow++; row < groupsDown; row = nextRow++)
                shader_[0]->kernel(bindings, groupsAcross, row);
        };
        // Starting a thread takes about as long as a row of groups does, so small grids get few.
        const unsigned threads = std::min({std::thread::hardware_concurrency(), kMostThreads, groupsDown / 4});
        // Declared after everything that `work` refers to, so it is destroyed first. That joins
        // the threads while the bindings, the counter and the lock still exist.
        std::vector<std::jthread> helpers;
        // The calling thread is one of the workers, hence the added one. With 8 processors and 20
        // rows, the limit is min(8, 8, 5) = 5, which starts 4 helpers. Below 8 rows, or when the
        // processor count is unknown and reported as 0, no helper starts.
        while (helpers.size() + 1 < threads)
            helpers.emplace_back(work);
        work();
    }

    void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) override
    {
        const std::lock_guard lock(mutex_);
        // The cast gives null for a buffer, and the copy is then skipped.
        auto* to = dynamic_cast<Texture*>(destination);
        const auto* from = dynamic_cast<Texture*>(source);
        // Equal row bytes and row counts mean vectors of equal size, so the assignment reuses the
        // storage and the pointers held by views stay valid.
        if (to && from && !to->mapped && !isLost() && to->description.Format == from->description.Format &&
            to->rowBytes == from->rowBytes && to->rows == from->rows)
            to->bytes = from->bytes;
    }

    void UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box, const void* data,
                           UINT rowPitch, UINT) override
    {
        const std::lock_guard lock(mutex_);
        // Only an update of the whole texture is carried out; one with a box or another
        // subresource is ignored.
        if (auto* texture = dynamic_cast<Texture*>(destination); texture && subresource == 0 && !box && !isLost())
            texture->write(data, rowPitch);
    }

    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE* mapped) override
    {
        const std::lock_guard lock(mutex_);
        *mapped = {};
        if (isLost())
            return DXGI_ERROR_DEVICE_REMOVED;
        auto* texture = dynamic_cast<Texture*>(resource);
        // Read access is granted to staging textures alone, because `isValid` refuses the flag on
        // any other.
        if (!texture || subresource != 0 || texture->mapped ||
            !(texture->description.CPUAccessFlags & D3D11_CPU_ACCESS_READ))
            return E_INVALIDARG;
        texture->mapped = true;
        *mapped = {texture->bytes.data(), static_cast<UINT>(texture->rowPitch),
                   static_cast<UINT>(texture->bytes.size())};
        return S_OK;
    }

    void Unmap(ID3D11Resource* resource, UINT) override
    {
        const std::lock_guard lock(mutex_);
        // Does not ask whether the device is lost, so a texture that was mapped before the loss
        // can still be unmapped.
        if (auto* texture = dynamic_cast<Texture*>(resource))
            texture->mapped = false;
    }

private:
    bool isLost() const { return FAILED(device_.GetDeviceRemovedReason()); }

    template <class Object, size_t kSlots, class Interface>
    void bind(ComPtr<Object> (&slots)[kSlots], UINT first, UINT count, Interface* const* objects)
    {
        // The callers above must not hold the mutex, since it is not recursive.
        const std::lock_guard lock(mutex_);
        // Slots past the end are ignored: three views bound from slot 0 of `outputs_` set two. The
        // cast is unchecked, so the objects must have been made by this implementation.
        for (UINT i = 0; i < count && first + i < kSlots; ++i)
            slots[first + i] = ComPtr(static_cast<Object*>(objects[i]));
    }

    // A plain reference, because a counted one would make the device keep itself alive.
    ID3D11Device& device_;
    std::mutex mutex_;
    ComPtr<Shader> shader_[1];
    ComPtr<View<ID3D11ShaderResourceView>> inputs_[1];
    ComPtr<View<ID3D11UnorderedAccessView>> outputs_[2];
    ComPtr<Buffer> constants_[1];
};

class Device final : public ComObject<ID3D11Device, ID3D10Multithread> {
public:
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* description, const D3D11_SUBRESOURCE_DATA* contents,
                         ID3D11Buffer** buffer) override
    {
        // Sizes go in steps of 16 bytes, so 32 is accepted and 20 is not. Contents are required
        // because a buffer cannot be filled later.
        if (!contents || description->BindFlags != D3D11_BIND_CONSTANT_BUFFER || description->ByteWidth % 16 != 0)
            return E_INVALIDARG;
        return create<Buffer>(buffer, static_cast<const std::byte*>(contents->pSysMem), description->ByteWidth);
    }

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* description, const D3D11_SUBRESOURCE_DATA* contents,
                            ID3D11Texture2D** texture) override
    {
        if (!isValid(*description))
            return E_INVALIDARG;
        const HRESULT result = create<Texture>(texture, *description);
        // After a success the pointer is known to hold a `Texture`, which makes the static cast
        // valid.
        if (SUCCEEDED(result) && contents)
            static_cast<Texture*>(*texture)->write(contents->pSysMem, contents->SysMemPitch);
        return result;
    }

    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* description,
                                     ID3D11ShaderResourceView** view) override
    {
        return createView(resource, D3D11_BIND_SHADER_RESOURCE, description, view);
    }

    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* description,
                                      ID3D11UnorderedAccessView** view) override
    {
        return createView(resource, D3D11_BIND_UNORDERED_ACCESS, description, view);
    }

    HRESULT CreateComputeShader(const void* code, SIZE_T size, ID3D11ClassLinkage*,
                                ID3D11ComputeShader** shader) override
    {
        // The code must be exactly one kernel pointer, and its size is all that can be checked
        // before it is read as one.
        if (size != sizeof(ComputeKernel))
            return E_INVALIDARG;
        return create<Shader>(shader, *static_cast<const ComputeKernel*>(code));
    }

    HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) override
    {
        // A format without a texel size is one that `isValid` refuses too, so this answer agrees
        // with CreateTexture2D.
        const bool known = texelBytes(format) != 0;
        *support = known ? D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW : 0;
        return known ? S_OK : E_FAIL;
    }

    HRESULT GetDeviceRemovedReason() override { return driver_ == driverRestarts ? S_OK : DXGI_ERROR_DEVICE_REMOVED; }
    void GetImmediateContext(ID3D11DeviceContext** context) override { ComPtr(&context_).copyTo(context); }

    // The context always locks, so the setting is only remembered.
    BOOL SetMultithreadProtected(BOOL on) override { return protected_.exchange(on); }
    BOOL GetMultithreadProtected() override { return protected_; }

private:
    static bool isValid(const D3D11_TEXTURE2D_DESC& texture)
    {
        // Video formats need even sides, because chroma is halved both ways: a width of 101 suits
        // R8 but not NV12.
        const auto fits = [&](UINT side) {
            return side >= 1 && side <= kLargestTextureSide && (side % 2 == 0 || !hasChromaPlane(texture.Format));
        };
        // A staging texture may not be bound and any other may not be read by the processor, so
        // shader results must be copied to a staging texture before they can be mapped.
        const bool staging = texture.Usage == D3D11_USAGE_STAGING;
        return texelBytes(texture.Format) != 0 && fits(texture.Width) && fits(texture.Height) &&
               texture.MipLevels == 1 && texture.ArraySize == 1 && texture.SampleDesc.Count == 1 &&
               (staging ? texture.BindFlags : texture.CPUAccessFlags) == 0;
    }

    template <class Object, class Interface, class... Arguments>
    HRESULT create(Interface** out, const Arguments&... arguments)
    {
        // Comes before any allocation, so a lost device makes no new objects.
        if (const HRESULT reason = GetDeviceRemovedReason(); FAILED(reason))
            return reason;
        // Callers expect a result code, so a failed allocation must not leave as an exception.
        try {
            return makeComObject<Object>(this, arguments...).copyTo(out);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    template <class Description, class Interface>
    HRESULT createView(ID3D11Resource* resource, UINT binding, const Description* description, Interface** view)
    {
        auto* texture = dynamic_cast<Texture*>(resource);
        // The texture must have been created with the flag for this kind of view.
        if (!texture || !(texture->description.BindFlags & binding))
            return E_INVALIDARG;
        // Without a description, the texture's own format is used. For a video texture that names
        // no single plane, so the view is refused; the caller must choose a plane by its format.
        const TexelView plane = texture->plane(description ? description->Format : texture->description.Format);
        return plane.data ? create<View<Interface>>(view, texture, plane) : E_INVALIDARG;
    }

    // Taken at construction: a device made after two restarts holds 2 and counts as lost once the
    // counter reaches 3.
    const unsigned driver_ = driverRestarts;
    Context context_{*this};
    std::atomic<BOOL> protected_{FALSE};
};

} // namespace

void removeDirect3dDevices()
{
    // Frees nothing. The objects of lost devices live on until their references are released.
    ++driverRestarts;
}

} // namespace Tollerwyn::Platform::StandIn

HRESULT D3D11CreateDevice(IDXGIAdapter*, D3D_DRIVER_TYPE, HANDLE, UINT, const D3D_FEATURE_LEVEL* levels,
                          UINT levelCount, UINT, ID3D11Device** device, D3D_FEATURE_LEVEL* level,
                          ID3D11DeviceContext** context)
{
    const auto made = Tollerwyn::Platform::makeComObject<Tollerwyn::Platform::StandIn::Device>();
    made.copyTo(device);
    // Reports the caller's first choice as it stands, and 11_0 when the caller names no level.
    if (level)
        *level = levelCount ? levels[0] : D3D_FEATURE_LEVEL_11_0;
    if (context)
        made->GetImmediateContext(context);
    return S_OK;
}
