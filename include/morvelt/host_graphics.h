#pragma once

#include "morvelt/texture.h"

// The graphics service that the host provides and the module draws with.

namespace Tollerwyn::Video {

/// A point, a size and a rectangle in the logical units of a draw target.
struct PointF {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const PointF&, const PointF&) = default;
};

struct SizeF {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const SizeF&, const SizeF&) = default;
};

struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const RectF&, const RectF&) = default;
};

/// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;
};
static_assert(sizeof(PointF) == 16 && sizeof(SizeF) == 16 && sizeof(RectF) == 32 && sizeof(AffineTransform) == 48);

/// 0xAARRGGBB, not premultiplied.
using Argb = uint32_t;

/// A line is as high as ascent and descent together.
struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double capHeight = 0;
    double averageWidth = -1.0;
};
static_assert(sizeof(FontMetrics) == 40);

/// A typeface at one size.
struct IHostSizedFont : IUnknown {
    virtual Result reserved3() { return Result::NotImplemented; }
    virtual Result getMetrics(FontMetrics* metrics) = 0;
    virtual Result reserved5() { return Result::NotImplemented; }
    virtual Result reserved6() { return Result::NotImplemented; }
    /// Fills in the width.
    virtual Result measureText(const char16_t* text, SizeF* size) = 0;
};

/// An installed typeface.
struct IHostFont : IUnknown {
    virtual const char16_t* getName() = 0;
    /// Owned, or null. The module passes style 0.
    virtual IHostSizedFont* createSized(double size, uint32_t style) = 0;
};

struct IHostFontCollection : IUnknown {
    virtual int32_t count() = 0;
    /// Borrowed.
    virtual IHostFont* fontAt(int32_t index) = 0;
};

/// The service itself. It answers IHostWindowGraphics if it can draw into windows, and IHostSurfaceFactory if it can
/// draw into memory.
struct IHostGraphics : IUnknown {
    static constexpr InterfaceId<IHostGraphics> iid{"48C1CA36-DAB4-4F6D-B005-DCB4AF2543B2"};

    virtual Result reserved3() { return Result::NotImplemented; }
    virtual Result reserved4() { return Result::NotImplemented; }
    /// Borrowed.
    virtual IHostFontCollection* getFonts() = 0;
};

enum class FillMode : uint32_t { Frame = 1, Fill = 2, FillAndFrame = 3 };
/// Of a line between the sides of its rectangle.
enum class TextAlignment : uint32_t { Centred = 1 };

/// Something to draw on. It may answer IHostImageDrawing and IHostColorSpace.
struct IHostDrawTarget : IUnknown {
    virtual Result reserved3() { return Result::NotImplemented; }
    virtual void fillRect(const RectF* rect, FillMode mode) = 0;
    virtual Result reserved5() { return Result::NotImplemented; }
    virtual Result reserved6() { return Result::NotImplemented; }
    virtual void drawText(const char16_t* text, const RectF* rect, IHostSizedFont* font, Argb colour,
                          TextAlignment alignment) = 0;
    virtual Result reserved8() { return Result::NotImplemented; }
    virtual Result reserved9() { return Result::NotImplemented; }
    virtual void setClip(const RectF* rect) = 0;
    virtual void setAntialiasing(bool on) = 0;
    virtual void setFrameColour(Argb colour) = 0;
    virtual void setLineWidth(double width) = 0;
    virtual Result reserved14() { return Result::NotImplemented; }
    virtual void setFillColour(Argb colour) = 0;
    /// Applies before the transform already in force.
    virtual void setTransform(const AffineTransform* transform) = 0;
    virtual Result reserved17() { return Result::NotImplemented; }
    /// Blocks nest; the end of one restores the clip, the colours and the transform.
    virtual void beginBlock() = 0;
    virtual void endBlock() = 0;
};

/// Draws textures on a draw target, and makes the textures for a surface's target.
struct IHostImageDrawing : IUnknown {
    static constexpr InterfaceId<IHostImageDrawing> iid{"E10BD6A9-B2E7-49E6-9B58-CE4F6474872C"};

    using Completion = void (*)(ITextureSample* sample);

    /// On Ok the host calls `done` with the texture's sample once it has finished with the texture; else never.
    virtual Result drawImage(IPlaneImage* texture, const RectF* source, const RectF* destination, double opacity,
                             Completion done, ITextureSample* sample) = 0;
    /// As in IHostDeviceCapabilities.
    virtual Result describeTexture(int32_t width, int32_t height, PixelRow row, uint32_t flags,
                                   TextureDesc* description) = 0;
    virtual Result createTexture(const TextureDesc* description, IPlaneImage** texture) = 0;
};

/// Makes the textures for a window device.
struct IHostDeviceCapabilities : IUnknown {
    static constexpr InterfaceId<IHostDeviceCapabilities> iid{"3A13FC83-09D7-4A50-AB64-C2FE23CBBB45"};

    /// Stores an owned texture, of which the host keeps no reference.
    virtual Result createTexture(const TextureDesc* description, IPlaneImage** texture) = 0;
    /// The texture that the host would make for such a picture: of exactly that size, in that row or in one that the
    /// module converts it to.
    virtual Result describeTexture(int32_t width, int32_t height, PixelRow row, uint32_t flags,
                                   TextureDesc* description) = 0;
};

/// Tells a draw target or a texture what its colours mean.
struct IHostColorSpace : IUnknown {
    static constexpr InterfaceId<IHostColorSpace> iid{"EF7205AD-0CFC-4CC9-9AC0-474F4945B49D"};

    virtual Result reserved3() { return Result::NotImplemented; }
    virtual Result setColourDescription(const ColorCodes* codes) = 0;
};

/// The back buffer of one present. The host's own record may be longer.
struct HostDeviceFrame {
    IHostDrawTarget* target = nullptr;
};
static_assert(sizeof(HostDeviceFrame) == sizeof(void*));

/// The host's swap chain for one window. It answers IHostDeviceCapabilities.
struct IHostWindowDevice : IUnknown {
    /// To the window's current size.
    virtual Result resize() = 0;
    /// Null when nothing can be drawn now.
    virtual HostDeviceFrame* beginFrame() = 0;
    virtual Result presentFrame(HostDeviceFrame* frame) = 0;
    virtual void releaseFrame(HostDeviceFrame* frame) = 0;
};

struct IHostWindowGraphics : IUnknown {
    static constexpr InterfaceId<IHostWindowGraphics> iid{"664E5774-7D8D-0143-84CF-35F6F34CDA05"};

    /// Owned, or null. `window` is an HWND.
    virtual IHostWindowDevice* createWindowDevice(void* window) = 0;
};

/// What ending a surface's drawing answers when its device is gone; the module then makes a new surface.
inline constexpr Result kDeviceRemoved = static_cast<Result>(0x887A0005);
inline constexpr Result kDeviceReset = static_cast<Result>(0x887A0007);

/// A picture off screen that the module draws into, for an export or a video card.
struct IHostSurface : IUnknown {
    /// Borrowed.
    virtual IHostDrawTarget* getDrawTarget() = 0;
    /// Directs the drawing that follows into an image of this surface, or into the surface itself for null.
    virtual Result beginDrawing(IPlaneImage* image) = 0;
    /// Given a target, leaves the drawn picture in it.
    virtual Result endDrawing(IPlaneImage* target) = 0;
    /// Owned, or null. One that is not readable is for the device, and answers IGpuTexture.
    virtual IPlaneImage* createImage(const Size* size, bool readable) = 0;
    /// Stores the borrowed ID3D11Device, which is the caller's to use until `endNativeAccess`.
    virtual Result beginNativeAccess(void** device) = 0;
    virtual Result endNativeAccess() = 0;
};

enum class SurfaceUsage : uint32_t { Render = 1, ShaderInput = 2, ShaderOutput = 3 };

struct IHostSurfaceFactory : IUnknown {
    static constexpr InterfaceId<IHostSurfaceFactory> iid{"8B62F202-DCDC-4630-AF9C-3D6E8E46D2EF"};

    /// Owned, or null.
    virtual IHostSurface* createSurface(const Size* size, PixelRow row, bool offScreen) = 0;
    /// Ok when the device supports the row for that use.
    virtual Result supports(PixelRow row, SurfaceUsage usage) = 0;
};

} // namespace Tollerwyn::Video
