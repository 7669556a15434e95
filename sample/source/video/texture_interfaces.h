#pragma once

#include "sample/source/video/frame_source.h"

namespace Tollerwyn::Video {

/// Receives the textures that a factory makes.
struct ITextureSink {
    virtual void accept(IPtr<IPlaneImage> texture) = 0;

protected:
    ~ITextureSink() = default;
};

/// The host's graphics device behind one output, as far as it makes textures.
struct ITextureFactory {
    virtual Result describeTexture(Size size, PixelRow row, TextureDesc& description) = 0;
    virtual Result createTexture(const TextureDesc& description, IPtr<IPlaneImage>& texture) = 0;
    /// Ends at the first texture that cannot be made.
    virtual Result createTextures(const TextureDesc& description, uint32_t count, ITextureSink& sink);

protected:
    ~ITextureFactory() = default;
};

/// A value for DrawContext::deviceHandle that no other device has had. It is never 0.
uint64_t newDeviceHandle();

/// The timeline's source in a player's texture manager, the only source that the player gives it.
inline constexpr uint64_t kTimelineSourceId = 0;

/// The output that a texture stream serves.
struct ITextureStreamOwner {
    /// Asked at every query; null while the output has no device.
    virtual ITextureFactory* getTextureFactory() = 0;

protected:
    ~ITextureStreamOwner() = default;
};

/// A valid answer without a sample means that the timeline has no picture there.
struct TextureSampleRef {
    IPtr<ITextureSample> sample;
    FrameTiming timing;
    bool valid = false;
};

/// The textures of one source for one output.
struct ITextureStream : IUnknown {
    static constexpr InterfaceId<ITextureStream> iid{"A1D638D5-8A47-BD3E-D0FA-C5085363761B"};

    /// `device` is the draw context's device handle.
    virtual TextureSampleRef query(const FrameRef& request, uint64_t device) = 0;
};

/// Turns the frames of its sources into textures, and caches them for each output. A stream's key is its output's id.
struct IVideoTextureManager {
    virtual ~IVideoTextureManager() = default;

    virtual IPtr<ITextureStream> getStream(uint64_t sourceId, uint64_t key) = 0;
    /// The source is borrowed; once this returns, the one before is no longer in use.
    virtual void setSource(uint64_t sourceId, IFrameSource* source, bool flush) = 0;
    virtual bool removeSource(uint64_t sourceId) = 0;
    /// The owner is borrowed until the stream is detached.
    virtual IPtr<ITextureStream> attachStream(uint64_t sourceId, uint64_t key, ITextureStreamOwner* owner) = 0;
    virtual bool detachStream(uint64_t sourceId, uint64_t key) = 0;
    virtual bool removeStreams(uint64_t key) = 0;
    virtual void setRate(double framesPerSecond) = 0;
    /// Sizes the caches from the outputs' delays, in seconds.
    virtual void setOutputDelays(double minimumDelay, double maximumDelay, uint64_t key, double streamDelay) = 0;
    virtual void flushSource(uint64_t sourceId) = 0;
};

} // namespace Tollerwyn::Video
