#pragma once

#include "engine/source/output/gpu/conversion_options.h"
#include "engine/source/output/gpu/gpu_image.h"

#include <memory>

namespace Tollerwyn::Video {

/// Turns RGB textures of one size into one YCbCr layout, in a single compute pass.
class YCbCrShader {
public:
    /// Null for a row without a shader, for an odd size, and if the device refuses any part.
    static std::unique_ptr<YCbCrShader> create(ID3D11Device& device, PixelRow row, Size size,
                                               ConversionOptions options);

    /// A new image that the processor can read, or null.
    IPtr<IPlaneImage> getOutput(Size size);
    /// The target must come from getOutput(). False, with nothing bound, if anything belongs to another device.
    bool dispatch(ID3D11Device& device, ID3D11Texture2D& input, IPlaneImage& target);

private:
    struct Parameters;

    bool fits(IGpuTexture& target);

    const Parameters* parameters_ = nullptr;
    Platform::ComPtr<ID3D11Device> device_;
    Platform::ComPtr<ID3D11ComputeShader> shader_;
    Platform::ComPtr<ID3D11Buffer> constants_;
    IPtr<GpuImage> written_;
};

} // namespace Tollerwyn::Video
