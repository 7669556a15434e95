/*
 * Declares the Direct3D 11 types and interfaces through which callers run compute shaders on
 * textures. The device creates buffers, textures, views and shaders, and its one immediate context
 * binds and uses them. To get results back, a caller binds the views and a shader, dispatches,
 * copies the output to a staging texture, maps that, reads it and unmaps it. Most context calls
 * return nothing, so the loss of a device shows only in Map, in a creation call or in
 * GetDeviceRemovedReason.
 */
#pragma once

// The part of Direct3D 11 that we call. Include "platform/direct3d.h" instead of this file.
//
// Textures have one level, one slice and one sample. Every call of the context has finished when it returns.

#include "platform/linux/standins/com_api.h"

// Once a device is lost, it answers this to any creation call whose arguments are valid.
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = HRESULT(0x887A0005);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = HRESULT(0x887A0007);

// The numbers are those of the Windows SDK, and the gaps are formats that are not offered here.
enum DXGI_FORMAT {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    // A plane of 8-bit luma, followed by interleaved chroma at half the width and height.
    DXGI_FORMAT_NV12 = 103,
    // Laid out like NV12 with 16 bits for each sample, of which the upper ten carry the value.
    DXGI_FORMAT_P010 = 104,
};

enum D3D_DRIVER_TYPE { D3D_DRIVER_TYPE_HARDWARE = 1, D3D_DRIVER_TYPE_WARP = 5 };
// The top hexadecimal digit is the major version and the next the minor one, so levels can be
// compared as numbers: 0xB100 is 11.1 and exceeds 0xB000.
enum D3D_FEATURE_LEVEL {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
    D3D_FEATURE_LEVEL_11_1 = 0xB100,
};
enum D3D11_CREATE_DEVICE_FLAG {
    D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS = 0x8,
    D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
    D3D11_CREATE_DEVICE_VIDEO_SUPPORT = 0x800,
};
constexpr UINT D3D11_SDK_VERSION = 7;

enum D3D11_USAGE { D3D11_USAGE_DEFAULT = 0, D3D11_USAGE_IMMUTABLE = 1, D3D11_USAGE_STAGING = 3 };
// Flags combine: a texture that one shader writes and another reads needs 0x80 | 0x8 = 0x88.
enum D3D11_BIND_FLAG {
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};
enum D3D11_CPU_ACCESS_FLAG { D3D11_CPU_ACCESS_READ = 0x20000 };
enum D3D11_MAP { D3D11_MAP_READ = 1 };
enum D3D11_SRV_DIMENSION { D3D11_SRV_DIMENSION_TEXTURE2D = 4 };
enum D3D11_UAV_DIMENSION { D3D11_UAV_DIMENSION_TEXTURE2D = 4 };
// CheckFormatSupport answers both flags together, or zero and a failure for an unknown format.
enum D3D11_FORMAT_SUPPORT {
    D3D11_FORMAT_SUPPORT_TEXTURE2D = 0x20,
    D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW = 0x2000000,
};

struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

// Sides run from 1 to 16384 and must be even for video formats. BindFlags must be zero for a
// staging texture, and CPUAccessFlags for any other.
struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// ByteWidth must be a multiple of 16, and BindFlags must be the constant buffer flag alone.
struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

// For a video texture, the chroma rows must follow the luma rows at the same pitch: NV12 at 4 by 4
// with a pitch of 4 reads 16 + 8 = 24 bytes.
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    // Can exceed the bytes of a row, so readers must step by it: an R8 texture 100 wide has a
    // pitch of 128.
    UINT RowPitch;
    // The size of the whole mapped block, including the chroma rows.
    UINT DepthPitch;
};

/// In both kinds of view, the format chooses the plane of a video texture.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    struct {
        UINT MostDetailedMip;
        UINT MipLevels;
    } Texture2D;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    struct {
        UINT MipSlice;
    } Texture2D;
};

// These appear only as pointers, so a declaration is enough.
struct D3D11_BOX;
struct IDXGIAdapter;
struct ID3D11ClassInstance;
struct ID3D11ClassLinkage;
struct ID3D11Device;

struct ID3D11DeviceChild : IUnknown {
    virtual void GetDevice(ID3D11Device** device) = 0;
};

// The empty types add no behaviour but let the compiler refuse, say, a buffer where a view is
// expected.
struct ID3D11Resource : ID3D11DeviceChild {};
struct ID3D11Buffer : ID3D11Resource {};
struct ID3D11ComputeShader : ID3D11DeviceChild {};
struct ID3D11View : ID3D11DeviceChild {};
struct ID3D11ShaderResourceView : ID3D11View {};
struct ID3D11UnorderedAccessView : ID3D11View {};

struct ID3D11Texture2D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* description) = 0;
};

// Bindings last from one dispatch to the next and hold references until they are replaced.
struct ID3D11DeviceContext : ID3D11DeviceChild {
    virtual void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT) = 0;
    // The context has one slot for inputs, two for outputs and one for constants, and ignores
    // anything bound beyond them.
    virtual void CSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void CSSetUnorderedAccessViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                           const UINT*) = 0;
    virtual void CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    // Counts groups and not texels. A zero depth or a missing shader makes the call do nothing.
    virtual void Dispatch(UINT groupsAcross, UINT groupsDown, UINT groupsDeep) = 0;

    // Does nothing unless both are textures of equal format and size and the destination is not
    // mapped.
    virtual void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
    virtual void UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                   const void* data, UINT rowPitch, UINT depthPitch) = 0;
    // Needs a staging texture with read access that is not mapped already. The pointer may be used
    // until Unmap.
    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
};

struct ID3D11Device : IUnknown {
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* description, const D3D11_SUBRESOURCE_DATA* contents,
                                 ID3D11Buffer** buffer) = 0;
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* description, const D3D11_SUBRESOURCE_DATA* contents,
                                    ID3D11Texture2D** texture) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource,
                                             const D3D11_SHADER_RESOURCE_VIEW_DESC* description,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource,
                                              const D3D11_UNORDERED_ACCESS_VIEW_DESC* description,
                                              ID3D11UnorderedAccessView** view) = 0;
    /// This device's byte code is one `ComputeKernel` pointer.
    virtual HRESULT CreateComputeShader(const void* code, SIZE_T size, ID3D11ClassLinkage*,
                                        ID3D11ComputeShader** shader) = 0;
    virtual HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) = 0;
    virtual HRESULT GetDeviceRemovedReason() = 0;
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
};

// Reached by QueryInterface from the device or its context, and both lead to the same setting.
struct ID3D10Multithread : IUnknown {
    /// Answers the previous setting.
    virtual BOOL SetMultithreadProtected(BOOL on) = 0;
    virtual BOOL GetMultithreadProtected() = 0;
};

#pragma GCC visibility push(default)

// Adapter, driver type, software module, flags and SDK version have no effect here. `level` and
// `context` may be null when the caller does not want them.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HANDLE software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion, ID3D11Device** device,
                          D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context);

namespace Tollerwyn::Platform::StandIn {

/// Does what a restart of the graphics driver does: every device made so far is lost for good. New ones work.
void removeDirect3dDevices();

} // namespace Tollerwyn::Platform::StandIn

#pragma GCC visibility pop
