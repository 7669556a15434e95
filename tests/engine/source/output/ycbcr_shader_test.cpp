/*
 * Checks a compute shader that turns RGB textures into YCbCr planes by working out each code again
 * on the processor. A picture is uploaded, converted by dispatch and read back under a plane lock;
 * codeAt then takes one component from the bytes, and expectedCode computes it from the source
 * pixels. Both use the pixel layout table, but neither uses the shader's results for the other, so
 * errors in packing and in arithmetic both show up as differences.
 */
#include "core/source/common/pixel_format_table.h"
#include "engine/source/output/gpu/ycbcr_shader.h"
#include "platform/compute_program.h"
#include "sample/source/video/plane_lock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace Tollerwyn::Video {
namespace {

using Graphics::MemPlaneList;
using Graphics::PlaneAccess;
using Platform::ComPtr;
using Matrix = ConversionOptions::Matrix;
using Pixel = std::array<uint16_t, 4>;

enum Component { Y, Cb, Cr };

/// The code of a pixel's component, read as the layout's definition says.
int codeAt(const MemPlaneList& planes, PixelRow row, int x, int y, Component component)
{
    // The index counts components, or 32-bit words for V210. The value starts at zero and memcpy
    // fills its first bytes, which gives the right number on a little-endian machine.
    const auto sample = [&](int plane, int line, int index) {
        const int bytes = row == PixelRow::V210 ? 4 : pixelLayout(row).bitsPerComponent / 8;
        uint32_t value = 0;
        std::memcpy(&value, planes[plane].row(line) + index * bytes, bytes);
        return static_cast<int>(value);
    };
    if (planes.count == 2)
        return component == Y ? sample(0, y, x) : sample(1, y / 2, x / 2 * 2 + (component == Cr));
    // Counts places in the order Cb Y Cr Y, four to a pair of pixels: pixel 3 has its Y at 7, its
    // Cb at 4 and its Cr at 6.
    const int inUyvy = component == Y ? 2 * x + 1 : x / 2 * 4 + (component == Cr ? 2 : 0);
    // A word holds three components of 10 bits, the first in the lowest bits: place 7 is in word
    // 2, shifted by 10.
    if (row == PixelRow::V210)
        return sample(0, y, inUyvy / 3) >> (inUyvy % 3 * 10) & 0x3FF;
    // YUY2 has luma first in each pair of bytes, so flipping the lowest bit turns place 7 into 6.
    return sample(0, y, row == PixelRow::Yuy2 ? inUyvy ^ 1 : inUyvy);
}

// The options go to the shader, while kr, kb and limited shape the expected codes alone, so a new
// case must state both sides.
struct Case {
    PixelRow row;
    ConversionOptions options;
    double kr;
    double kb;
    bool limited;
};

/// By the equations of BT.601, BT.709 and BT.2020, with chroma as the mean of the pixels that share it.
double expectedCode(const std::vector<Pixel>& picture, int width, const Case& c, int x, int y, Component component)
{
    const PixelLayout& layout = pixelLayout(c.row);
    const int across = component == Y ? 1 : 2;
    const int down = component == Y ? 1 : layout.yDivisor;
    double rgb[3]{};
    for (int i = 0; i < across * down; ++i) {
        const Pixel& pixel = picture[(y / down * down + i / across) * width + x / across * across + i % across];
        for (int channel = 0; channel < 3; ++channel)
            rgb[channel] += pixel[channel] / 65535.0 / (across * down);
    }
    const double luma = c.kr * rgb[0] + (1 - c.kr - c.kb) * rgb[1] + c.kb * rgb[2];
    // The divisors bring the greatest difference to one half: pure blue gives (1 - kb) / (2 - 2 *
    // kb) = 0.5, so Cb is 128 + 112 = 240 in the limited range.
    const double chroma = component == Cb ? (rgb[2] - luma) / (2 - 2 * c.kb) : (rgb[0] - luma) / (2 - 2 * c.kr);
    const double code = component == Y ? (c.limited ? 16 + 219 * luma : 255 * luma) //
                                       : 128 + (c.limited ? 224 : 255) * chroma;
    // Deeper codes are the 8-bit ones times a power of two, so full-range white at 16 bits is 255
    // * 256 = 65280 and not 65535.
    return std::ldexp(code, layout.bitsPerComponent - 8);
}

class YCbCrShaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Platform::canCompileComputeShaders())
            GTEST_SKIP() << "This system's compiler has no compute shaders.";
        device = createDevice();
        ASSERT_TRUE(device);
    }

    static ComPtr<ID3D11Device> createDevice()
    {
        ComPtr<ID3D11Device> made;
        // The result code is not looked at: on failure the pointer stays empty, which the
        // assertion in SetUp catches.
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, made.put(),
                          nullptr, nullptr);
        return made;
    }

    static ComPtr<ID3D11Texture2D> upload(ID3D11Device& to, const std::vector<Pixel>& picture, Size size)
    {
        const D3D11_TEXTURE2D_DESC description{
            UINT(size.width),    UINT(size.height),         1, 1, DXGI_FORMAT_R16G16B16A16_UNORM, {1, 0},
            D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE};
        const D3D11_SUBRESOURCE_DATA contents{picture.data(), UINT(size.width * sizeof(Pixel))};
        ComPtr<ID3D11Texture2D> texture;
        to.CreateTexture2D(&description, &contents, texture.put());
        return texture;
    }

    ComPtr<ID3D11Device> device;
};

TEST_F(YCbCrShaderTest, EveryLayoutAndMatrixFollowsTheEquations)
{
    const Case cases[] = {
        {PixelRow::Uyvy, {true, Matrix::Bt709}, 0.2126, 0.0722, true},
        {PixelRow::Yuy2, {true, Matrix::Bt601}, 0.299, 0.114, true},
        {PixelRow::Nv12, {false, Matrix::Bt709}, 0.2126, 0.0722, false},
        {PixelRow::V210, {true, Matrix::Bt709}, 0.2126, 0.0722, true},
        {PixelRow::V216, {true, Matrix::Bt2020}, 0.2627, 0.0593, true},
        {PixelRow::P016, {false, Matrix::Bt2020}, 0.2627, 0.0593, false},
        {PixelRow::Uyvy, {false, Matrix::Bt601}, 0.2126, 0.0722, true},
        {PixelRow::Uyvy, {false, Matrix{3}}, 0.299, 0.114, false},
    };
    // 1280 ends in part of a 'v210' block; the other size in part of a thread group, and it takes several threads.
    for (const Size size : {Size{1280, 2}, Size{38, 262}}) {
        std::vector<Pixel> picture(size.width * size.height);
        // The fixed seed gives the same picture in each run, so a failure can be repeated.
        std::minstd_rand random(1);
        for (Pixel& pixel : picture)
            pixel = {uint16_t(random()), uint16_t(random()), uint16_t(random()), uint16_t(random())};
        // Makes the first two pixels of the first two lines white, so that the chroma at (0, 0)
        // comes from white alone even where four pixels share it.
        for (const int at : {0, 1, size.width, size.width + 1})
            picture[at].fill(0xFFFF);

        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", width " << size.width);
            const auto shader = YCbCrShader::create(*device, c.row, size, c.options);
            ASSERT_TRUE(shader);
            const IPtr<IPlaneImage> output = shader->getOutput(size);
            ASSERT_TRUE(shader->dispatch(*device, *upload(*device, picture, size), *output));
            const PlaneLock lock(*output, PlaneAccess::Read);
            ASSERT_TRUE(lock);

            const int shift = pixelLayout(c.row).bitsPerComponent - 8;
            EXPECT_EQ(codeAt(lock.planes(), c.row, 0, 0, Y), (c.limited ? 235 : 255) << shift);
            EXPECT_EQ(codeAt(lock.planes(), c.row, 0, 0, Cr), 128 << shift);
            // Counts components through the pixels: at width 38, i = 119 is the Cr of pixel 39,
            // which is (1, 1).
            for (int i = 0; i < size.width * size.height * 3; ++i) {
                const int x = i / 3 % size.width;
                const int y = i / 3 / size.width;
                const auto component = Component(i % 3);
                // Rounding to a whole code can cost 0.5; the remaining 0.1 allows for the shader's
                // floating-point arithmetic.
                ASSERT_NEAR(codeAt(lock.planes(), c.row, x, y, component),
                            expectedCode(picture, size.width, c, x, y, component), 0.6)
                    << x << ", " << y << ", component " << component;
            }
        }
    }
}

TEST_F(YCbCrShaderTest, RefusesWhatItCannotConvert)
{
    EXPECT_FALSE(YCbCrShader::create(*device, PixelRow::Uyvy, {1367, 768}, {}));
    EXPECT_FALSE(YCbCrShader::create(*device, PixelRow::Planar420, {16, 16}, {}));

    constexpr Size kSize{4, 2};
    const std::vector<Pixel> picture(8);
    const auto shader = YCbCrShader::create(*device, PixelRow::Uyvy, kSize, {});
    const IPtr<IPlaneImage> output = shader->getOutput(kSize);
    // The texture must come from the shader's device, and in the next line the output must have
    // the size the shader was made for.
    EXPECT_FALSE(shader->dispatch(*device, *upload(*createDevice(), picture, kSize), *output));
    EXPECT_FALSE(shader->dispatch(*device, *upload(*device, picture, kSize), *shader->getOutput({8, 2})));

    // The refused write leaves no lock behind, so the unlock that follows has nothing to release
    // and reports it.
    EXPECT_EQ(PlaneLock(*output, PlaneAccess::Write).result(), Result::NotImplemented);
    EXPECT_EQ(output->unlockPlanes(), Result::Unexpected);
    // Each lock is a temporary that ends with its statement; the second read succeeds after the
    // first has let go of the planes.
    EXPECT_TRUE(PlaneLock(*output, PlaneAccess::Read));
    EXPECT_TRUE(PlaneLock(*output, PlaneAccess::Read));
}

} // namespace
} // namespace Tollerwyn::Video
