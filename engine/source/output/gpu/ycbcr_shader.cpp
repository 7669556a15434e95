/*
 * Converts an RGB texture to YCbCr with a compute shader and copies the result to a texture that
 * the processor can read. create() looks the row up in a table, which gives the program, the
 * layout and the texels per thread, and prepares the constants for the colour matrix. dispatch()
 * then binds everything, runs the shader into written_, unbinds and copies. Inputs and targets
 * must belong to the device given to create().
 */
#include "engine/source/output/gpu/ycbcr_shader.h"

#include "core/source/common/color_matrix.h"
#include "core/source/common/pixel_format_table.h"
#include "engine/source/output/gpu/ycbcr_programs.h"

#include <algorithm>
#include <array>

namespace Tollerwyn::Video {

using Platform::ComPtr;

struct YCbCrShader::Parameters {
    const Platform::ComputeProgram* program;
    GpuLayout layout;
    /// The texels of the first plane that one thread writes.
    UINT threadWidth;
    // Two for the planar rows, where a thread covers the 2 by 2 luma texels that share one chroma
    // texel.
    UINT threadHeight;
};

namespace {

// Threads along each side of a group. The shaders' own group size has to agree, or the number of
// groups would not match the picture.
constexpr UINT kGroupSide = 16;

constexpr GpuLayout packedAs(PixelRow row, DXGI_FORMAT format, uint32_t texelsPerBlock = 1)
{
    return {row, format, {format}, texelsPerBlock};
}

/// The shaders' constant buffer; see transform.hlsli.
struct YCbCrColorMatrixUniform2 {
    using Register = std::array<float, 4>;

    Register fromRed;
    Register fromGreen;
    Register fromBlue;
    Register offset;
    Register minimum;
    Register maximum;
    uint32_t isYCbYCr;
    uint32_t padding[3];
};
// Six registers of 16 bytes make 96, and the flag with its padding fills a seventh. Direct3D wants
// constant buffers in multiples of 16 bytes.
static_assert(sizeof(YCbCrColorMatrixUniform2) == 112);

// For BT.601 the index and the range must agree: index 3 goes with full range, Bt601 with limited.
// Any pair without a case gets limited BT.709.
ColorMatrix matrixFor(ConversionOptions options)
{
    // Full-range BT.601 has an index of its own.
    constexpr ConversionOptions::Matrix kBt601FullRange{3};
    if (options.matrix == ConversionOptions::Matrix::Bt601 && options.limitedRange)
        return kBt601Limited;
    if (options.matrix == kBt601FullRange && !options.limitedRange)
        return kBt601Full;
    if (options.matrix == ConversionOptions::Matrix::Bt709)
        return options.limitedRange ? kBt709Limited : kBt709Limited.fullRange();
    if (options.matrix == ConversionOptions::Matrix::Bt2020)
        return options.limitedRange ? kBt2020Limited : kBt2020Limited.fullRange();
    return kBt709Limited;
}

YCbCrColorMatrixUniform2 constantsFor(const ColorMatrix& m, PixelRow row)
{
    // One step of an 8-bit code, in the unit range of the output's samples.
    const int bits = pixelLayout(row).bitsPerComponent;
    // An offset of 16 in 8-bit codes becomes 16 / 255 for 8 bits, and 16 * 4 / 1023 = 64 / 1023
    // for 10 bits.
    const float step = static_cast<float>(1 << (bits - 8)) / static_cast<float>((1 << bits) - 1);
    const float luma = m.lumaScale * 255 * step;
    // Chroma swings to both sides of grey, so half of its span is the largest distance from it.
    const float halfChroma = m.chromaScale * 255 * step / 2;
    const float black = static_cast<float>(m.lumaOffset) * step;
    const float grey = static_cast<float>(m.chromaOffset) * step;
    const float kg = 1 - m.kr - m.kb;
    // Cb is blue minus luma, scaled so that pure blue reaches halfChroma. Red and green therefore
    // weigh in negatively, and the three weights add up to zero: a grey pixel gets exactly the
    // chroma offset. Cr does the same with red.
    const float toCb = -halfChroma / (1 - m.kb);
    const float toCr = -halfChroma / (1 - m.kr);
    // Each colour's register holds its shares of Y, Cb and Cr in that order, while the offset and
    // the limits alternate luma and chroma. The flag separates Yuy2 from the other rows of the
    // packed program.
    return {.fromRed = {m.kr * luma, m.kr * toCb, halfChroma},
            .fromGreen = {kg * luma, kg * toCb, kg * toCr},
            .fromBlue = {m.kb * luma, halfChroma, m.kb * toCr},
            .offset = {black, grey, black, grey},
            .minimum = {black, grey - halfChroma, black, grey - halfChroma},
            .maximum = {black + luma, grey + halfChroma, black + luma, grey + halfChroma},
            .isYCbYCr = row == PixelRow::Yuy2};
}

ComPtr<ID3D11Buffer> createConstantBuffer(ID3D11Device& device, const YCbCrColorMatrixUniform2& values)
{
    // Immutable, so the matrix is fixed for the life of the shader; other options need a new one.
    const D3D11_BUFFER_DESC description{sizeof values, D3D11_USAGE_IMMUTABLE, D3D11_BIND_CONSTANT_BUFFER};
    const D3D11_SUBRESOURCE_DATA contents{&values};
    ComPtr<ID3D11Buffer> buffer;
    device.CreateBuffer(&description, &contents, buffer.put());
    return buffer;
}

ID3D11Texture2D* textureOf(IGpuTexture& image)
{
    return static_cast<ID3D11Texture2D*>(image.texture());
}

D3D11_TEXTURE2D_DESC descriptionOf(IGpuTexture& image)
{
    D3D11_TEXTURE2D_DESC description{};
    textureOf(image)->GetDesc(&description);
    return description;
}

ComPtr<ID3D11Device> deviceOf(ID3D11Texture2D& texture)
{
    // GetDevice adds a reference, which the ComPtr takes over and releases.
    ComPtr<ID3D11Device> device;
    texture.GetDevice(device.put());
    return device;
}

// Rounds up so that the edge is covered. 1080 rows at 2 per thread make 32 per group and (1080 +
// 31) / 32 = 34 groups, enough for 1088; Direct3D drops the writes beyond the texture.
UINT groupsFor(UINT texels, UINT texelsPerThread)
{
    const UINT perGroup = texelsPerThread * kGroupSide;
    return (texels + perGroup - 1) / perGroup;
}

/// What the compute stage holds during one pass.
struct Stage {
    ID3D11ComputeShader* shader = nullptr;
    ID3D11ShaderResourceView* input = nullptr;
    ID3D11UnorderedAccessView* outputs[2]{};
    ID3D11Buffer* constants = nullptr;

    // A default Stage holds only nulls, so binding one clears the same slots.
    void bind(ID3D11DeviceContext& context, UINT planeCount) const
    {
        context.CSSetShader(shader, nullptr, 0);
        context.CSSetShaderResources(0, 1, &input);
        context.CSSetUnorderedAccessViews(0, planeCount, outputs, nullptr);
        context.CSSetConstantBuffers(0, 1, &constants);
    }
};

} // namespace

std::unique_ptr<YCbCrShader> YCbCrShader::create(ID3D11Device& device, PixelRow row, Size size,
                                                 ConversionOptions options)
{
    // Static because parameters_ keeps a pointer into it. The last two numbers are the texels that
    // a thread writes across and down, so a V210 thread fills one block of four texels.
    static constexpr Parameters kTable[] = {
        {&kPackedProgram, packedAs(PixelRow::Uyvy, DXGI_FORMAT_R8G8B8A8_UNORM), 1, 1},
        {&kPackedProgram, packedAs(PixelRow::Yuy2, DXGI_FORMAT_R8G8B8A8_UNORM), 1, 1},
        {&kPackedProgram, packedAs(PixelRow::V216, DXGI_FORMAT_R16G16B16A16_UNORM), 1, 1},
        {&kV210Program, packedAs(PixelRow::V210, DXGI_FORMAT_R10G10B10A2_UNORM, 4), 4, 1},
        {&kPlanarProgram, {PixelRow::Nv12, DXGI_FORMAT_NV12, {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8G8_UNORM}}, 2, 2},
        {&kPlanarProgram, {PixelRow::P016, DXGI_FORMAT_P010, {DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16G16_UNORM}}, 2, 2},
    };
    const auto* parameters = std::ranges::find(kTable, row, [](const Parameters& entry) { return entry.layout.row; });
    if (parameters == std::end(kTable))
        return nullptr;

    auto made = std::make_unique<YCbCrShader>();
    made->parameters_ = parameters;
    made->device_ = ComPtr(&device);
    // This also refuses an empty or odd size, before any shader is created.
    made->written_ = GpuImage::create(device, parameters->layout, size, GpuImage::Use::ShaderOutput);
    if (!made->written_)
        return nullptr;
    made->shader_ = Platform::createComputeShader(device, *parameters->program);
    made->constants_ = createConstantBuffer(device, constantsFor(matrixFor(options), row));
    return made->shader_ && made->constants_ ? std::move(made) : nullptr;
}

IPtr<IPlaneImage> YCbCrShader::getOutput(Size size)
{
    // Uses the same layout as written_, so an image of the same size meets the conditions of
    // fits().
    return GpuImage::create(*device_, parameters_->layout, size, GpuImage::Use::ReadBack);
}

bool YCbCrShader::dispatch(ID3D11Device& device, ID3D11Texture2D& input, IPlaneImage& target)
{
    const auto readBack = query<IGpuTexture>(&target);
    // Direct3D cannot mix resources of different devices in one pass, so the borrowed device, the
    // input and the target are all compared with device_.
    if (&device != device_.get() || deviceOf(input) != device_ || !readBack || !fits(*readBack))
        return false;

    ComPtr<ID3D11ShaderResourceView> inputView;
    if (FAILED(device.CreateShaderResourceView(&input, nullptr, inputView.put())))
        return false;
    Stage stage{.shader = shader_.get(), .input = inputView.get(), .constants = constants_.get()};
    const int32_t planeCount = written_->planeCount();
    for (int32_t plane = 0; plane < planeCount; ++plane) {
        void* view = nullptr;
        // These pointers are borrowed from written_, which keeps the views alive throughout the
        // pass.
        if (written_->view(plane, true, &view) != Result::Ok)
            return false;
        stage.outputs[plane] = static_cast<ID3D11UnorderedAccessView*>(view);
    }

    ComPtr<ID3D11DeviceContext> context;
    device.GetImmediateContext(context.put());
    // The target stands in for written_ here, since fits() has found their dimensions equal. They
    // count texels, not pixels.
    const D3D11_TEXTURE2D_DESC texels = descriptionOf(*readBack);
    stage.bind(*context, planeCount);
    context->Dispatch(groupsFor(texels.Width, parameters_->threadWidth),
                      groupsFor(texels.Height, parameters_->threadHeight), 1);
    // The immediate context is shared with the device's other users. The input must not stay bound
    // for reading when the next frame is drawn into it, nor the output views when the copy reads
    // their texture.
    Stage{}.bind(*context, planeCount);
    // The copy is only queued. The wait for it comes when the target's planes are locked.
    context->CopyResource(textureOf(*readBack), textureOf(*written_));
    return true;
}

/// A copy between textures that differ does nothing, and says nothing.
bool YCbCrShader::fits(IGpuTexture& target)
{
    // The order matters: the kind shows that the pointer is a Direct3D 11 texture, and the null
    // test comes before it is dereferenced.
    if (target.kind() != IGpuTexture::Kind::Direct3D11 || !textureOf(target) || deviceOf(*textureOf(target)) != device_)
        return false;
    const D3D11_TEXTURE2D_DESC theirs = descriptionOf(target);
    const D3D11_TEXTURE2D_DESC ours = descriptionOf(*written_);
    return theirs.Format == ours.Format && theirs.Width == ours.Width && theirs.Height == ours.Height;
}

} // namespace Tollerwyn::Video
