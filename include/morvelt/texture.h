#pragma once

#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"
#include "morvelt/unknown.h"

namespace Tollerwyn::Video {

/// The shape of a texture. Two descriptions match when width, height and row are equal; the unnamed fields are the
/// maker's own.
struct TextureDesc {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rowBytes = 0;
    uint32_t makerWord0 = 0;
    PixelRow row = PixelRow::Bgra;
    uint32_t makerWord1 = 0;
    float makerScale[2]{1.0F, 1.0F};

    constexpr Size size() const { return {width, height}; }
    constexpr bool matches(const TextureDesc& other) const { return size() == other.size() && row == other.row; }
};
static_assert(sizeof(TextureDesc) == 32);

/// One plane of a locked or uploaded image. Width and height count the plane's own elements.
struct TexturePlane {
    uint32_t index = 0;
    uint32_t bytesPerElement = 0;
    uint64_t rowBytes = 0;
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
static_assert(sizeof(TexturePlane) == 32);

/// How the numbers of a YCbCr texture become colours.
struct TextureColorCode {
    enum class Matrix : uint8_t { Bt601 = 0, Bt709 = 1, Bt2020 = 2 };
    enum class Transfer : uint8_t { Unspecified = 0, Standard = 1, PerceptualQuantizer = 2 };

    bool limitedRange = true;
    Matrix matrix = Matrix::Bt709;
    Transfer transfer = Transfer::Standard;
    uint8_t reserved = 0;

    friend constexpr bool operator==(const TextureColorCode&, const TextureColorCode&) = default;
};
static_assert(sizeof(TextureColorCode) == 4);

/// A picture in planes: a host's texture, a converter's output, or a frame dressed as one.
struct IPlaneImage : IUnknown {
    static constexpr InterfaceId<IPlaneImage> iid{"6202B4D2-7414-4D3D-9235-6575598A7993"};
    static constexpr Uid secondIid{"E521B72B-8967-447C-A14B-5B97E90C7123"};

    /// Maps plane 0 for writing. The last two arguments of each are 0.
    virtual Result map(uint8_t** data, uint64_t* size, uint32_t level, uint32_t flags) = 0;
    virtual Result unmap(uint32_t level, uint32_t flags) = 0;
    virtual Result describe(TextureDesc* description) = 0;
    virtual int32_t planeCount() = 0;
    virtual Result lockPlanes(TexturePlane* planes, int32_t count, bool write) = 0;
    virtual Result unlockPlanes() = 0;
    /// Copies planes of the image's own layout into the area.
    virtual Result uploadPlanes(const TexturePlane* planes, int32_t count, const Rect* area) = 0;
    virtual Result reserved10() { return Result::NotImplemented; }
    virtual Result setColourCode(const TextureColorCode* code) = 0;
    virtual Result getColourCode(TextureColorCode* code) = 0;
};

/// An image that lives on a graphics device.
struct IGpuTexture : IUnknown {
    static constexpr InterfaceId<IGpuTexture> iid{"94A4117E-7C33-4A6A-84E3-960CF48DF7AB"};

    enum class Kind : uint32_t { Direct3D11 = 1 };

    virtual Kind kind() = 0;
    /// The borrowed ID3D11Texture2D.
    virtual void* texture() = 0;
    virtual int32_t gpuPlaneCount() = 0;
    /// Stores the plane's borrowed ID3D11UnorderedAccessView or ID3D11ShaderResourceView.
    virtual Result view(int32_t plane, bool unorderedAccess, void** view) = 0;
};

/// A decoded frame in a texture; also the picture that an export's video source renders into.
struct ITextureSample : IUnknown {
    static constexpr InterfaceId<ITextureSample> iid{"E620B894-AB0C-45D8-BE9C-2C3B780EE4FB"};

    /// The borrowed texture. It holds the sample until `unlockTexture`.
    virtual IPlaneImage* lockTexture() = 0;
    virtual void unlockTexture() = 0;
    /// False without a texture.
    virtual bool getDisplaySize(Size* size) = 0;
    /// The frame's timing; false where it has none.
    virtual bool getPresentationTime(int64_t* time) = 0;
    virtual bool getDecodeTime(int64_t* time) = 0;
    virtual bool getDuration(int64_t* duration) = 0;
    virtual bool getKeyFrame(bool* isKeyFrame) = 0;
    virtual void getTextureSize(Size* size) = 0;
    /// The part of the texture that holds the picture.
    virtual void getRegion(Rect* region) = 0;
    virtual void getColourDescription(ColorCodes* codes) = 0;
};

} // namespace Tollerwyn::Video
