// The reference build. Most kernels pass pairs of pixels from a reader of one layout to a writer of another.

#include "graphics/transfer/kernels/kernel.h"

#include <algorithm>
#include <cstring>

namespace Tollerwyn::Graphics::YCbCr {

namespace {

using In = const uint8_t* const*;
using Out = uint8_t* const*;
using Settings = const KernelSettings&;

/// Two pixels and the chroma that they share, in 8 or in 16 bits.
struct Pair {
    // Nothing here records the depth, so a reader must be joined with a writer that expects the
    // same scale. 16-bit samples have their significant bits at the top.
    int y0, y1, cb, cr;
};

// The index counts values of type T, not bytes. Copied with memcpy because rows may be unaligned.
template <class T>
T load(const uint8_t* row, ptrdiff_t index)
{
    T value;
    std::memcpy(&value, row + index * sizeof value, sizeof value);
    return value;
}

// Narrowing keeps the low bits and does not saturate, so a value must have been brought into range
// before.
template <class T>
void store(uint8_t* row, ptrdiff_t index, uint32_t value)
{
    const auto narrowed = static_cast<T>(value);
    std::memcpy(row + index * sizeof narrowed, &narrowed, sizeof narrowed);
}

// Rounds to the nearest by adding half of 32768. The product has to fit into 32 bits, which limits
// how many pixels may be summed before a multiplication.
int multiplyQ15(int a, int b)
{
    return (a * b + 16384) >> 15;
}

int clampToByte(int value)
{
    return std::clamp(value, 0, 255);
}

int mean(int a, int b)
{
    return (a + b + 1) >> 1;
}

// From the top of 16 bits down to ten, rounded. 65535 would round up to 1024, and without the
// limit its extra bit would spill into the neighbouring field of a packed word.
uint32_t toTenBits(int sample)
{
    return std::min((sample + 32) >> 6, 1023);
}

// For bytes the result needs no clamping. Luma 255 gives 219 + 16 = 235; chroma 255 gives 224 + 16
// = 240, and neutral chroma stays neutral: 128 gives 112 + 16 = 128.
int toVideoRange(int sample, int factor)
{
    return multiplyQ15(sample, factor) + 16;
}

uint16_t swappedIf(bool swap, uint16_t sample)
{
    return swap ? static_cast<uint16_t>(sample << 8 | sample >> 8) : sample;
}

int adjusted(uint16_t sample, Settings s)
{
    // The shifts work on an int, so bits pushed above the sixteenth are still there for the right
    // shift; the mask then cuts off what remains. A 10-bit 1023 with a right shift of 2 becomes
    // 255.
    return (swappedIf(s.sourceSwapped, sample) << s.leftShift >> s.rightShift) & 0xFFFF;
}

// Colour arithmetic, in 32nds of an 8-bit step.

void storeRgba(uint8_t* pixel, int y, int cb, int cr, Settings s)
{
    // Luma below the offset counts as black. The 16 is half a step for the final shift by 5, added
    // once for all three channels. With an offset of 16 and a scale of 255/219, y = 235 gives 8160
    // + 16, and so 255.
    const int luma = multiplyQ15(std::max(y - s.inverse.lumaOffset, 0) * 32, s.wide.inverseLumaScale) + 16;
    cb = (cb - s.inverse.chromaOffset) * 32;
    cr = (cr - s.inverse.chromaOffset) * 32;
    const ChannelOffsets at = kChannelOffsets[static_cast<size_t>(s.order)];
    // Strong chroma can push a channel below 0 or above 255, and the byte store would wrap it,
    // hence the clamp.
    pixel[at.r] = clampToByte((luma + multiplyQ15(cr, s.wide.crToR)) >> 5);
    pixel[at.g] = clampToByte((luma - multiplyQ15(cr, s.wide.crToG) - multiplyQ15(cb, s.wide.cbToG)) >> 5);
    pixel[at.b] = clampToByte((luma + multiplyQ15(cb, s.wide.cbToB)) >> 5);
    pixel[at.a] = s.alpha;
}

/// Gives the luma of RGBA pixels one by one, and then the chroma of all of them together.
struct RgbaAccumulator {
    // A reference: the settings must outlive the accumulator.
    Settings s;
    int blue = 0;
    int red = 0;

    int addPixel(const uint8_t* pixel)
    {
        const ChannelOffsets at = kChannelOffsets[static_cast<size_t>(s.order)];
        const auto& k = s.forward.q15;
        const int r = pixel[at.r] * 32, g = pixel[at.g] * 32, b = pixel[at.b] * 32;
        const int brightness = multiplyQ15(r, k.kr) + multiplyQ15(g, k.kg) + multiplyQ15(b, k.kb);
        // The differences are summed unscaled and multiplied once at the end, so rounding does not
        // add up over the pixels. For grey they are about zero, which leaves chroma at its offset.
        blue += b - brightness;
        red += r - brightness;
        return (multiplyQ15(brightness, s.wide.lumaScale) + 32 * s.forward.lumaOffset + 16) >> 5;
    }

    int cb(int rows) const { return chroma(multiplyQ15(blue, s.forward.q15.cbFactor), rows); }
    int cr(int rows) const { return chroma(multiplyQ15(red, s.forward.q15.crFactor), rows); }
    // `rows` must be 1 or 2, for a sum over two or four pixels. The shift removes the 32nds and
    // takes the mean at once: 6 bits for two pixels, 7 for four. The added term is the offset plus
    // one half at that scale: with an offset of 128 and no colour, (8192 + 32) >> 6 and (16384 +
    // 64) >> 7 both give 128.
    int chroma(int sum, int rows) const
    {
        return clampToByte((sum + rows * (64 * s.forward.chromaOffset + 32)) >> (5 + rows));
    }
};

// Readers of pair number `i`.

Pair readRgba(In in, ptrdiff_t i, Settings s)
{
    RgbaAccumulator pixels{s};
    // Braces evaluate from left to right, so both pixels are in the sums before cb() and cr() read
    // them. Arguments of an ordinary call would not guarantee that order.
    return {pixels.addPixel(in[0] + 8 * i), pixels.addPixel(in[0] + 8 * i + 4), pixels.cb(1), pixels.cr(1)};
}

template <class T>
Pair readBiplanar(In in, ptrdiff_t i, Settings)
{
    return {load<T>(in[0], 2 * i), load<T>(in[0], 2 * i + 1), load<T>(in[1], 2 * i), load<T>(in[1], 2 * i + 1)};
}

template <class T, int kPairsPerChroma = 1>
Pair readPlanar(In in, ptrdiff_t i, Settings)
{
    // In 4:1:1 two pairs share a chroma sample: pairs 6 and 7 both read number 3.
    const ptrdiff_t c = i / kPairsPerChroma;
    return {load<T>(in[0], 2 * i), load<T>(in[0], 2 * i + 1), load<T>(in[1], c), load<T>(in[2], c)};
}

template <class T>
Pair readPacked(In in, ptrdiff_t i, Settings s)
{
    // With chroma first, luma is at 1 and 3 of each four samples and chroma at 0 and 2; otherwise
    // the other way round.
    const int y = s.sourceChromaFirst, c = 1 - y;
    return {load<T>(in[0], 4 * i + y), load<T>(in[0], 4 * i + y + 2), load<T>(in[1], 4 * i + c),
            load<T>(in[1], 4 * i + c + 2)};
}

/// V210 is the sequence Cb Y Cr Y, three fields to a word.
Pair readV210(In in, ptrdiff_t i, Settings)
{
    // Field n is in word n / 3, at bit 0, 10 or 20. Pair 1 starts with field 4, which is word 1,
    // bit 10. The shift by 6 moves the ten bits to the top of 16, as toTenBits() expects them.
    const auto field = [&](ptrdiff_t n) {
        return static_cast<int>(load<uint32_t>(in[0], n / 3) >> (n % 3 * 10) & 1023) << 6;
    };
    return {field(4 * i + 1), field(4 * i + 3), field(4 * i), field(4 * i + 2)};
}

// A mask of 0xFF serves the 8-bit writers. It cuts and does not saturate, so the shifts in the
// settings must already have brought the samples down to 8 bits.
template <auto read, int kMask = 0xFFFF>
Pair readAdjusted(In in, ptrdiff_t i, Settings s)
{
    const Pair p = read(in, i, s);
    return {adjusted(p.y0, s) & kMask, adjusted(p.y1, s) & kMask, adjusted(p.cb, s) & kMask, adjusted(p.cr, s) & kMask};
}

// Meant for readers of 8-bit samples, as the 16 that toVideoRange() adds is an 8-bit offset.
template <auto read>
Pair readFullRange(In in, ptrdiff_t i, Settings s)
{
    const Pair p = read(in, i, s);
    return {toVideoRange(p.y0, kLumaRangeFactor), toVideoRange(p.y1, kLumaRangeFactor),
            toVideoRange(p.cb, kChromaRangeFactor), toVideoRange(p.cr, kChromaRangeFactor)};
}

// Writers of pair number `i`.

void writeRgba(Out out, ptrdiff_t i, Pair p, Settings s)
{
    storeRgba(out[0] + 8 * i, p.y0, p.cb, p.cr, s);
    storeRgba(out[0] + 8 * i + 4, p.y1, p.cb, p.cr, s);
}

template <class T>
void writeBiplanar(Out out, ptrdiff_t i, Pair p, Settings)
{
    store<T>(out[0], 2 * i, p.y0);
    store<T>(out[0], 2 * i + 1, p.y1);
    store<T>(out[1], 2 * i, p.cb);
    store<T>(out[1], 2 * i + 1, p.cr);
}

template <class T>
void writePacked(Out out, ptrdiff_t i, Pair p, Settings s)
{
    const int y = s.destinationChromaFirst, c = 1 - y;
    store<T>(out[0], 4 * i + y, p.y0);
    store<T>(out[0], 4 * i + y + 2, p.y1);
    store<T>(out[0], 4 * i + c, p.cb);
    store<T>(out[0], 4 * i + c + 2, p.cr);
}

/// Relies on the pairs coming in order.
void writeV210(Out out, ptrdiff_t i, Pair p, Settings)
{
    ptrdiff_t n = 4 * i;
    for (const int sample : {p.cb, p.y0, p.cr, p.y1}) {
        // The first field of a word starts from zero, not from what the memory held; the next two
        // are added to it. Each call must therefore begin on a new word, which blocks of 6 pixels
        // ensure: they fill 12 fields, or 4 words.
        const uint32_t earlier = n % 3 == 0 ? 0 : load<uint32_t>(out[0], n / 3);
        store<uint32_t>(out[0], n / 3, earlier | toTenBits(sample) << (n % 3 * 10));
        ++n;
    }
}

// From the top: two bits of alpha, set to opaque, then Cr, Cb and Y. The two pixels differ in Y
// alone.
void write10A2(Out out, ptrdiff_t i, Pair p, Settings)
{
    const uint32_t shared = 3u << 30 | toTenBits(p.cr) << 20 | toTenBits(p.cb) << 10;
    store<uint32_t>(out[0], 2 * i, shared | toTenBits(p.y0));
    store<uint32_t>(out[0], 2 * i + 1, shared | toTenBits(p.y1));
}

void writeYCbCrA16(Out out, ptrdiff_t i, Pair p, Settings)
{
    ptrdiff_t n = 8 * i;
    // Four samples for each pixel, with the chroma of the pair written twice and alpha at its
    // highest value.
    for (const int sample : {p.y0, p.cb, p.cr, 0xFFFF, p.y1, p.cb, p.cr, 0xFFFF})
        store<uint16_t>(out[0], n++, sample);
}

// Steps that are not one reader and one writer. `i` counts pairs in the first two, and pixels in the others.

void rgbaTo420(In in, Out out, ptrdiff_t i, Settings s)
{
    // One accumulator takes all four pixels of a 2 x 2 square, so chroma is their mean, while luma
    // goes to its own row. The chroma must be read after the loop.
    RgbaAccumulator pixels{s};
    for (const ptrdiff_t x : {2 * i, 2 * i + 1}) {
        out[0][x] = pixels.addPixel(in[0] + 4 * x);
        out[2][x] = pixels.addPixel(in[1] + 4 * x);
    }
    out[1][2 * i] = pixels.cb(2);
    out[1][2 * i + 1] = pixels.cr(2);
}

void packedTo420(In in, Out out, ptrdiff_t i, Settings s)
{
    const Pair top = readPacked<uint8_t>(in, i, s);
    // Moving the pointer by two makes in[2] and in[3] look like the luma and chroma rows that the
    // reader expects.
    const Pair bottom = readPacked<uint8_t>(in + 2, i, s);
    writeBiplanar<uint8_t>(out, i, {top.y0, top.y1, mean(top.cb, bottom.cb), mean(top.cr, bottom.cr)}, s);
    out[2][2 * i] = bottom.y0;
    out[2][2 * i + 1] = bottom.y1;
}

void planar444ToRgba(In in, Out out, ptrdiff_t i, Settings s)
{
    const auto sample = [&](int plane) { return adjusted(load<uint16_t>(in[plane], i), s) & 0xFF; };
    storeRgba(out[0] + 4 * i, sample(0), sample(1), sample(2), s);
}

void rgbaToLuma(In in, Out out, ptrdiff_t i, Settings s)
{
    // A fresh accumulator for each pixel; its chroma sums are never read.
    out[0][i] = RgbaAccumulator{s}.addPixel(in[0] + 4 * i);
}

void scaleRange(In in, Out out, ptrdiff_t i, Settings s)
{
    out[0][i] = toVideoRange(in[0][i], s.rangeFactor);
}

template <int kBytes>
void gatherChannels(In in, Out out, ptrdiff_t i, Settings s)
{
    // permutation[k] is the place in the source pixel from which byte k of the destination comes.
    for (int k = 0; k < kBytes; ++k)
        out[0][kBytes * i + k] = in[0][4 * i + s.permutation[k]];
}

void addAlpha(In in, Out out, ptrdiff_t i, Settings s)
{
    // Here the permutation works the other way: entry k is where source channel k goes, and entry
    // 3 is the place of alpha.
    for (int k = 0; k < 4; ++k)
        out[0][4 * i + s.permutation[k]] = k < 3 ? in[0][3 * i + k] : s.alpha;
}

void splitChannels(In in, Out out, ptrdiff_t i, Settings s)
{
    // Stops at the first null plane, so a split without alpha leaves out[3] null, and the planes
    // in use must come first without a gap.
    for (int k = 0; k < 4 && out[k]; ++k)
        out[k][i] = in[0][4 * i + s.permutation[k]];
}

template <class T>
void copySample16(In in, Out out, ptrdiff_t i, Settings s)
{
    // With uint8_t the store keeps the low byte of the result, so the shifts must leave the wanted
    // 8 bits there.
    store<T>(out[0], i, swappedIf(s.destinationSwapped, adjusted(load<uint16_t>(in[0], i), s)));
}

void interleave16(In in, Out out, ptrdiff_t i, Settings s)
{
    for (const int c : {0, 1})
        store<uint16_t>(out[0], 2 * i + c, adjusted(load<uint16_t>(in[c], i), s));
}

// Lanes 0 and 1 are Cb and Cr of one row, 2 and 3 those of the other. Given the same row twice,
// the mean returns each sample unchanged. With kRepeats = 2 each sample makes two pairs of output,
// which widens 4:1:1 chroma to that of 4:2:2.
template <class T, int kRepeats = 1>
void averageAndInterleave(In in, Out out, ptrdiff_t i, Settings s)
{
    const auto sample = [&](int lane) {
        const T value = load<T>(in[lane], i / kRepeats);
        return sizeof(T) == 1 ? value : adjusted(value, s) & 0xFF;
    };
    out[0][2 * i] = mean(sample(0), sample(2));
    out[0][2 * i + 1] = mean(sample(1), sample(3));
}

// The step is a template argument and is inlined into the loop, so there is no call for each
// pixel. A remainder of `pixels` below one step would be dropped, hence the rule that it is a
// multiple of the block.
template <auto step, int kStepPixels>
[[gnu::flatten]] void runSteps(const KernelRows& sharedRows, ptrdiff_t pixels, Settings sharedSettings)
{
    // Stores of bytes could alias the originals, which would have to be read again at every step.
    const KernelRows rows = sharedRows;
    const KernelSettings settings = sharedSettings;
    for (ptrdiff_t i = 0; i < pixels / kStepPixels; ++i)
        step(rows.in, rows.out, i, settings);
}

template <auto read, auto write>
void passPair(In in, Out out, ptrdiff_t i, Settings s)
{
    write(out, i, read(in, i, s), s);
}

// The limits on width keep their defaults, so these kernels take any width. A block must be a
// whole number of steps.
template <auto step, int kStepPixels = 1, int kBlockPixels = kStepPixels>
constexpr Kernel kSteps{runSteps<step, kStepPixels>, kBlockPixels};

// The block grows beyond a pair where the layout needs it: 4 pixels for a chroma sample of 4:1:1,
// and 6 for a V210 block.
template <auto read, auto write, int kBlockPixels = 2>
constexpr Kernel kPairs = kSteps<passPair<read, write>, 2, kBlockPixels>;

} // namespace

// chooseKernel() falls back on this set without a check, so an entry left out here would end in a
// call through a null pointer. A new kernel needs its plain version first; the faster sets may
// leave theirs null.
constinit const KernelSet kPlainKernels{
    .ycbcr42xBiToRGBA = kPairs<readBiplanar<uint8_t>, writeRgba>,
    .ycbcr42xPlanarToRGBA = kPairs<readPlanar<uint8_t>, writeRgba>,
    .ycbcr411PlanarToRGBA = kPairs<readPlanar<uint8_t, 2>, writeRgba, 4>,
    .ycbcr422PackedToRGBA = kPairs<readPacked<uint8_t>, writeRgba>,
    .rgbaToYCbCr422Packed = kPairs<readRgba, writePacked<uint8_t>>,
    .rgbaToYCbCr422Bi = kPairs<readRgba, writeBiplanar<uint8_t>>,
    .rgbaToYCbCr420Bi = kSteps<rgbaTo420, 2>,
    .rgbaToLuma = kSteps<rgbaToLuma>,
    .jpegPlanarTo422Packed = kPairs<readFullRange<readPlanar<uint8_t>>, writePacked<uint8_t>>,
    .jpegBiTo422Packed = kPairs<readFullRange<readBiplanar<uint8_t>>, writePacked<uint8_t>>,
    .jpeg422Packed = kPairs<readFullRange<readPacked<uint8_t>>, writePacked<uint8_t>>,

    .jpegPlane = kSteps<scaleRange>,
    .copyRGBA = kSteps<gatherChannels<4>>,
    .copyRGBAToRGB = kSteps<gatherChannels<3>>,
    .copyRGBToRGBA = kSteps<addAlpha>,
    .splitRGBA = kSteps<splitChannels>,
    .copyYCbCr422Packed = kPairs<readPacked<uint8_t>, writePacked<uint8_t>>,
    .copy422PackedTo422Bi = kPairs<readPacked<uint8_t>, writeBiplanar<uint8_t>>,
    .copy422PackedTo420Bi = kSteps<packedTo420, 2>,
    .copy42xBiTo422YCbCr = kPairs<readBiplanar<uint8_t>, writePacked<uint8_t>>,
    .copy42xPlanarTo422YCbCr = kPairs<readPlanar<uint8_t>, writePacked<uint8_t>>,
    .copy411PlanarTo422YCbCr = kPairs<readPlanar<uint8_t, 2>, writePacked<uint8_t>, 4>,
    .copy422Packed10To42xBiYCbCr16 = kPairs<readV210, writeBiplanar<uint16_t>, 6>,
    .copy422Packed16To42xBiYCbCr16 = kPairs<readPacked<uint16_t>, writeBiplanar<uint16_t>>,
    .copy42xBi16To422Packed10 = kPairs<readBiplanar<uint16_t>, writeV210, 6>,
    .copy42xBi16To422Packed16 = kPairs<readBiplanar<uint16_t>, writePacked<uint16_t>>,
    .copy42xBi16To444YCbCr10A2 = kPairs<readBiplanar<uint16_t>, write10A2>,
    .copy422Packed10To444YCbCr10A2 = kPairs<readV210, write10A2, 6>,
    .copy422Packed16To444YCbCr10A2 = kPairs<readPacked<uint16_t>, write10A2>,
    .copyPlanar16To444YCbCr10A2 = kPairs<readAdjusted<readPlanar<uint16_t>>, write10A2>,

    .ycbcr42xBi16ToRGBA = kPairs<readAdjusted<readBiplanar<uint16_t>, 0xFF>, writeRgba>,
    .ycbcr42xPlanar16ToRGBA = kPairs<readAdjusted<readPlanar<uint16_t>, 0xFF>, writeRgba>,
    .ycbcr444Planar16ToRGBA = kSteps<planar444ToRgba>,
    .copy422Packed16To444YCbCr16 = kPairs<readPacked<uint16_t>, writeYCbCrA16>,
    .copy422Packed10To422Packed = kPairs<readAdjusted<readV210, 0xFF>, writePacked<uint8_t>, 6>,
    .copyPlane16 = kSteps<copySample16<uint16_t>>,
    .copyPlane16To8 = kSteps<copySample16<uint8_t>>,
    .interleaveChroma16 = kSteps<interleave16>,
    .interleaveChroma = kSteps<averageAndInterleave<uint8_t>>,
    .interleaveChroma411 = kSteps<averageAndInterleave<uint8_t, 2>, 1, 2>,
    .interleaveChroma16To8 = kSteps<averageAndInterleave<uint16_t>>,
};

} // namespace Tollerwyn::Graphics::YCbCr
