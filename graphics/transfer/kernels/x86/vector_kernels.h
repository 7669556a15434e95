/*
 * Builds the 8-bit row kernels from interchangeable parts. passBlocks constructs a reader and a
 * writer from the row pointers and settings, then moves one Block after another between them;
 * toRgba picks the writer for a channel order, and wrappers such as FullRangeReader change a block
 * on its way. RgbaConverter holds the arithmetic from RGBA, used by RgbaReader for single rows and
 * by rgbaTo420 for pairs. Zips and packs stay inside lanes, so a block is either in row order or
 * dealt, and each writer relies on getting the one it expects.
 */
#pragma once

// The 8-bit kernels, for any vector width. A block has as many pixels as a vector has bytes, and goes from a reader of
// one layout to a writer of another. `V` names the operations of an instruction set. It is local to the file that is
// built for that set, and so is everything instantiated with it.

#include "graphics/transfer/kernels/kernel.h"

#include <immintrin.h>

namespace Tollerwyn::Graphics::YCbCr::Vector {

/// A block of pixels, as one row of each plane of a biplanar picture would hold it.
template <class V>
struct Block {
    // In the 8-bit kernels both have V::kBytes bytes. Chroma alternates Cb and Cr, and each pair
    // serves two pixels.
    typename V::Vec luma, chroma;
};

template <class Reader, class Writer, int kPixels>
[[gnu::flatten]] void passBlocks(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    const Reader reader(rows.in, settings);
    const Writer writer(rows.out, settings);
    // Must come before the first read, which would otherwise touch a row without pixels.
    if (pixels == 0)
        return;
    // Reading one block ahead halves the chain of dependent instructions that the processor has to see through.
    auto block = reader.read(0);
    // `pixels` has to be a multiple of kPixels. With 48 pixels in blocks of 16 the loop reads 16
    // and writes 0, reads 32 and writes 16, and the last write below it stores the block of 32.
    // With 40 that write would put the block read at 32 at 24.
    for (ptrdiff_t x = kPixels; x < pixels; x += kPixels) {
        const auto next = reader.read(x);
        writer.write(x - kPixels, block);
        block = next;
    }
    writer.write(pixels - kPixels, block);
}

template <class V>
struct BiplanarReader {
    const uint8_t *luma, *chroma;

    // Takes settings it does not need, as passBlocks constructs all readers with the same
    // arguments.
    BiplanarReader(const uint8_t* const* in, const KernelSettings&) : luma(in[0]), chroma(in[1]) {}
    Block<V> read(ptrdiff_t x) const { return {V::load(luma + x), V::load(chroma + x)}; }
};

template <class V, int kDivisor>
struct PlanarReader {
    const uint8_t *luma, *cb, *cr;

    PlanarReader(const uint8_t* const* in, const KernelSettings&) : luma(in[0]), cb(in[1]), cr(in[2]) {}
    Block<V> read(ptrdiff_t x) const
    {
        const auto words = [x](const uint8_t* row) {
            // Any divisor but 2 is treated as 4. There each sample fills two words, and so serves
            // four pixels.
            return kDivisor == 2 ? V::loadWidened(row + x / 2) : V::loadWidenedTwice(row + x / 4);
        };
        // Puts Cr in the high byte above Cb, so the bytes in memory run Cb, Cr as in a biplanar
        // row.
        return {V::load(luma + x), words(cb) | V::shiftLeft(words(cr), 8)};
    }
};

/// Gives its blocks in the order that RgbaWriter takes.
template <class V, class Reader>
struct DealingReader : Reader {
    using Reader::Reader;
    Block<V> read(ptrdiff_t x) const
    {
        // Luma and chroma are dealt alike, which keeps each pair of chroma bytes in the same lane
        // as its two pixels. With one lane this changes nothing.
        const Block<V> block = Reader::read(x);
        return {V::dealQuads(block.luma), V::dealQuads(block.chroma)};
    }
};

/// It has to cross the lanes anyway, so it can deal for nothing.
template <class V, bool kDeals = false>
struct PackedReader {
    using Vec = typename V::Vec;
    // Both point to packed rows and are read for two bytes a pixel, so in[1] has to be set even if
    // it is the same row as in[0].
    const uint8_t *luma, *chroma;
    Vec lumaByte, chromaByte;

    // The weights choose a byte of each word: 1 keeps the low byte and drops the high one, 0x100
    // does the reverse. Rows with chroma first have their luma in the high byte.
    PackedReader(const uint8_t* const* in, const KernelSettings& settings)
        : luma(in[0]), chroma(in[1]), lumaByte(V::words(settings.sourceChromaFirst ? 0x100 : 1)),
          chromaByte(V::words(settings.sourceChromaFirst ? 1 : 0x100))
    {}

    static Vec gather(const uint8_t* bytes, Vec which)
    {
        // The weighted words hold a single byte, at most 255, so the pack clips nothing. It does
        // leave the quarters of a wider vector out of order, which the next step mends.
        const Vec packed =
            V::pack(V::weighBytes(V::load(bytes), which), V::weighBytes(V::load(bytes + V::kBytes), which));
        return kDeals ? V::joinLanesAndDeal(packed) : V::joinLanes(packed);
    }
    Block<V> read(ptrdiff_t x) const { return {gather(luma + 2 * x, lumaByte), gather(chroma + 2 * x, chromaByte)}; }
};

template <class V>
typename V::Vec toVideoRange(typename V::Vec bytes, int16_t factor)
{
    // The Q15 product is rounded and 16 is added: with a factor of 16384, half, 100 becomes 50 +
    // 16 = 66. Zero becomes 16 under any factor.
    const auto scale = [factor](auto words) { return V::add(V::multiply(words, V::words(factor)), V::words(16)); };
    // Zips and pack both keep to their lanes, so they cancel out and the bytes stay in the order
    // they came in, dealt or not.
    return V::pack(scale(V::zipBytesLow(bytes, V::words(0))), scale(V::zipBytesHigh(bytes, V::words(0))));
}

template <class V, class Reader>
struct FullRangeReader : Reader {
    using Reader::Reader;
    Block<V> read(ptrdiff_t x) const
    {
        // The wrapped reader has already brought the layout into a block, so one range conversion
        // fits them all.
        const Block<V> block = Reader::read(x);
        return {toVideoRange<V>(block.luma, kLumaRangeFactor), toVideoRange<V>(block.chroma, kChromaRangeFactor)};
    }
};

template <class V>
struct BiplanarWriter {
    uint8_t *luma, *chroma;

    BiplanarWriter(uint8_t* const* out, const KernelSettings&) : luma(out[0]), chroma(out[1]) {}
    void write(ptrdiff_t x, const Block<V>& block) const
    {
        V::store(luma + x, block.luma);
        V::store(chroma + x, block.chroma);
    }
};

template <class V>
struct PackedWriter {
    uint8_t* row;
    bool chromaFirst;

    PackedWriter(uint8_t* const* out, const KernelSettings& settings)
        : row(out[0]), chromaFirst(settings.destinationChromaFirst)
    {}
    void write(ptrdiff_t x, const Block<V>& block) const
    {
        // joinLanes is its own inverse.
        const auto first = V::joinLanes(chromaFirst ? block.chroma : block.luma);
        const auto second = V::joinLanes(chromaFirst ? block.luma : block.chroma);
        // Reordering beforehand puts the quarters at 0, 2, 1, 3, so the low halves of the two
        // lanes hold quarters 0 and 1. The zip of the low halves is then the first half of the
        // row's block and that of the high halves the second.
        V::store(row + 2 * x, V::zipBytesLow(first, second));
        V::store(row + 2 * x + V::kBytes, V::zipBytesHigh(first, second));
    }
};

/// Takes dealt blocks, and works on their even and odd pixels in turn, so that both line up with the chroma.
template <class V, Video::ChannelOrder kOrder>
struct RgbaWriter {
    using Vec = typename V::Vec;
    static constexpr int kBits = V::kFractionBits;
    // The byte offset of each channel within a pixel, used as its index in `channels`.
    static constexpr ChannelOffsets kAt = kChannelOffsets[static_cast<size_t>(kOrder)];

    uint8_t* row;
    Vec lumaOffset, chromaOffset, lumaGain, halfCbToB, crToR, cbToG, crToG, alpha;

    // The chroma offset gets the same 2 << kBits scale as the weighted samples: 128 becomes 8192
    // with 5 bits. The luma offset stays a plain byte, since it is taken off before the weighing.
    RgbaWriter(uint8_t* const* out, const KernelSettings& s)
        : row(out[0]), lumaOffset(V::bytes(s.inverse.lumaOffset)),
          chromaOffset(V::words(s.inverse.chromaOffset * (2 << kBits))),
          lumaGain(V::words(s.inverse.q14.inverseLumaScale)), halfCbToB(V::words(s.inverse.q14.halfCbToB)),
          crToR(V::words(s.inverse.q14.crToR)), cbToG(V::words(s.inverse.q14.cbToG)),
          crToG(V::words(s.inverse.q14.crToG)), alpha(V::bytes(s.alpha))
    {}

    void write(ptrdiff_t x, const Block<V>& block) const
    {
        // The coefficients are Q14 and the multiplication Q15, so the samples get one bit more.
        const auto firstBytes = [](Vec bytes) { return V::weighBytes(bytes, V::words(2 << kBits)); };
        // The weight sits in the high byte of the word. On luma this selects the odd pixels, on
        // chroma the Cr samples.
        const auto secondBytes = [](Vec bytes) { return V::weighBytes(bytes, V::words(2 << kBits << 8)); };
        // Luma below the offset stops at 0 instead of wrapping to a bright value. With an offset
        // of 16, 5 bits and a gain of 19077 (255/219 in Q14), 235 gives 219 * 64 = 14016, then
        // 8160, and with the rounding half (8160 + 16) >> 5 = 255.
        const Vec luma = V::subtractBytesToZero(block.luma, lumaOffset);
        const Vec even = V::multiply(firstBytes(luma), lumaGain);
        const Vec odd = V::multiply(secondBytes(luma), lumaGain);
        const Vec cb = V::subtract(firstBytes(block.chroma), chromaOffset);
        const Vec cr = V::subtract(secondBytes(block.chroma), chromaOffset);
        const Vec half = V::words(1 << (kBits - 1));

        const auto channel = [&](Vec difference) {
            // Each difference already includes the rounding half, so it is added once for both
            // sets of pixels. The pack limits the result to 0 to 255 and leaves the even pixels in
            // the low half of each lane, the odd ones in the high half.
            const Vec evenThenOdd =
                V::pack(V::shiftRight(V::add(even, difference), kBits), V::shiftRight(V::add(odd, difference), kBits));
            return V::shuffle(evenThenOdd,
                              V::repeat(_mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15)));
        };
        Vec channels[4];
        channels[kAt.r] = channel(V::add(half, V::multiply(cr, crToR)));
        channels[kAt.g] = channel(V::subtract(half, V::add(V::multiply(cb, cbToG), V::multiply(cr, crToG))));
        // The factor for blue can pass 2, which Q14 cannot hold in a signed word, so half of it is
        // stored and Cb is doubled. Twice Cb still fits: at 5 bits it goes down to -128 * 64 * 2 =
        // -16384.
        channels[kAt.b] = channel(V::add(half, V::multiply(V::add(cb, cb), halfCbToB)));
        channels[kAt.a] = alpha;

        const auto storeHalf = [](uint8_t* pixels, Vec first, Vec second) {
            V::store(pixels, V::zipWordsLow(first, second));
            V::store(pixels + V::kBytes, V::zipWordsHigh(first, second));
        };
        // Zipping bytes and then words turns four channel vectors into whole pixels. With two
        // lanes, the low zips hold groups 0 and 2 in one lane and 1 and 3 in the other, so the
        // first store gets groups 0 and 1 in order; that is why the block had to be dealt.
        storeHalf(row + 4 * x, V::zipBytesLow(channels[0], channels[1]), V::zipBytesLow(channels[2], channels[3]));
        storeHalf(row + 4 * x + 2 * V::kBytes, V::zipBytesHigh(channels[0], channels[1]),
                  V::zipBytesHigh(channels[2], channels[3]));
    }
};

template <class V, class Reader>
void toRgba(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    using enum Video::ChannelOrder;
    // Indexed by the value of settings.order, so the entries must follow the order of the
    // enumerators. The choice is made once a call, outside the loop over blocks.
    constexpr RowFunction kByOrder[] = {
        passBlocks<Reader, RgbaWriter<V, Bgra>, V::kBytes>, passBlocks<Reader, RgbaWriter<V, Argb>, V::kBytes>,
        passBlocks<Reader, RgbaWriter<V, Abgr>, V::kBytes>, passBlocks<Reader, RgbaWriter<V, Rgba>, V::kBytes>};
    kByOrder[static_cast<size_t>(settings.order)](rows, pixels, settings);
}

/// The arithmetic from RGBA to YCbCr, on half blocks with a word for each pixel.
template <class V>
struct RgbaConverter {
    using Vec = typename V::Vec;
    static constexpr int kBits = V::kFractionBits;

    /// Blue and red are less the brightness.
    struct Half {
        Vec luma, blue, red;
    };

    Vec gather, kr, kg, kb, lumaScale, cbFactor, crFactor, lumaBias, chromaBias;

    // The biases contain the offset and a rounding half. With 5 bits a luma offset of 16 gives 33
    // << 4 = 528, which is 16 * 32 + 16. Chroma has one bit more because it is a sum of two
    // pixels: 128 gives 257 << 5 = 8224, which is 128 * 64 + 32.
    explicit RgbaConverter(const KernelSettings& s)
        : gather(gatherMask(kChannelOffsets[static_cast<size_t>(s.order)])), kr(V::words(s.forward.q15.kr)),
          kg(V::words(s.forward.q15.kg)), kb(V::words(s.forward.q15.kb)), lumaScale(V::words(s.forward.q15.lumaScale)),
          cbFactor(V::words(s.forward.q15.cbFactor)), crFactor(V::words(s.forward.q15.crFactor)),
          lumaBias(V::words((2 * s.forward.lumaOffset + 1) << (kBits - 1))),
          chromaBias(V::words((2 * s.forward.chromaOffset + 1) << kBits))
    {}

    /// Of four pixels: the pairs of blue and green, then red as words.
    static Vec gatherMask(ChannelOffsets at)
    {
        // The 0x80 above red's index makes the shuffle write a zero there, so red comes out as
        // words. Adding up to 12 for the later pixels keeps that top bit set.
        const __m128i channels = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(at.b | at.g << 8)),
                                                    _mm_set1_epi16(static_cast<int16_t>(at.r | 0x8000)));
        return V::repeat(_mm_add_epi8(channels, _mm_setr_epi8(0, 0, 4, 4, 8, 8, 12, 12, 0, 0, 4, 4, 8, 8, 12, 12)));
    }

    Half readHalf(const uint8_t* pixels) const
    {
        const Vec first = V::shuffle(V::load(pixels), gather);
        const Vec second = V::shuffle(V::load(pixels + V::kBytes), gather);
        const Vec blueAndGreen = V::lowHalves(first, second);
        // Blue is the low byte of each word and green the high one, so the weights both separate
        // and scale them: 255 becomes 8160 with 5 bits.
        const Vec b = V::weighBytes(blueAndGreen, V::words(1 << kBits));
        const Vec g = V::weighBytes(blueAndGreen, V::words(1 << kBits << 8));
        const Vec r = V::shiftLeft(V::highHalves(first, second), kBits);
        // The factors are Q15, so brightness keeps the scale of the channels and can be subtracted
        // from them directly.
        const Vec brightness = V::add(V::add(V::multiply(r, kr), V::multiply(g, kg)), V::multiply(b, kb));
        return {V::shiftRight(V::add(V::multiply(brightness, lumaScale), lumaBias), kBits), V::subtract(b, brightness),
                V::subtract(r, brightness)};
    }

    static Vec lumaOf(const Half& left, const Half& right) { return V::collectQuads(V::pack(left.luma, right.luma)); }

    /// In each lane four sums for Cb, then four for Cr.
    Vec pairSums(Vec blue, Vec red) const
    {
        // The sum of two neighbours is not halved here; chromaOf makes up for it in its shift, so
        // that rounding to a byte happens once.
        return V::addPairs(V::multiply(blue, cbFactor), V::multiply(red, crFactor));
    }

    Vec chromaOf(Vec leftSums, Vec rightSums, int rows) const
    {
        // Pure blue or red reaches exactly 32768 over two rows of full range.
        const Vec bias = V::shiftLeft(chromaBias, rows - 1);
        // A sum covers two pixels a row, 2 for one row and 4 for two, hence the shift by kBits +
        // rows. With 5 bits, an offset of 128 and two rows, the largest sum is 16320 and the bias
        // 16448. Saturated, they give 32767 >> 7 = 255; a wrapped sum would turn negative and be
        // packed to 0.
        const Vec bytes = V::pack(V::shiftRight(V::addSaturated(leftSums, bias), kBits + rows),
                                  V::shiftRight(V::addSaturated(rightSums, bias), kBits + rows));
        // Interleaves the four Cb and four Cr of each half into pairs. Each group of four bytes
        // then belongs to the same four pixels as the luma group in its place, so collectQuads
        // suits both.
        const Vec toPairs = V::repeat(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
        return V::collectQuads(V::shuffle(bytes, toPairs));
    }
};

template <class V>
struct RgbaReader : RgbaConverter<V> {
    const uint8_t* row;

    RgbaReader(const uint8_t* const* in, const KernelSettings& settings) : RgbaConverter<V>(settings), row(in[0]) {}
    Block<V> read(ptrdiff_t x) const
    {
        // A half is V::kBytes / 2 pixels, or two vectors of RGBA, so the right one starts 2 *
        // V::kBytes further on.
        const auto left = this->readHalf(row + 4 * x);
        const auto right = this->readHalf(row + 4 * x + 2 * V::kBytes);
        return {this->lumaOf(left, right),
                this->chromaOf(this->pairSums(left.blue, left.red), this->pairSums(right.blue, right.red), 1)};
    }
};

template <class V>
struct LumaWriter {
    uint8_t* row;

    LumaWriter(uint8_t* const* out, const KernelSettings&) : row(out[0]) {}
    // Leaves the block's chroma unused.
    void write(ptrdiff_t x, const Block<V>& block) const { V::store(row + x, block.luma); }
};

/// Chroma is rounded once for each column of two pixels, or once for each pixel.
template <class V, bool kRoundsEachPixel = false>
[[gnu::flatten]] void rgbaTo420(const KernelRows& sharedRows, ptrdiff_t pixels, const KernelSettings& settings)
{
    // Stores through uint8_t pointers may alias the shared struct, which would force its pointers
    // to be loaded again after each store. A local copy avoids that.
    const KernelRows rows = sharedRows;
    const RgbaConverter<V> converter(settings);
    const auto sums = [&](const auto& top, const auto& bottom) {
        // Multiplying each row by itself rounds every pixel's product. Adding the rows first
        // rounds once a column, and the added differences still fit a word, being at most 2 * 8160
        // with 5 bits.
        if (kRoundsEachPixel)
            return V::add(converter.pairSums(top.blue, top.red), converter.pairSums(bottom.blue, bottom.red));
        return converter.pairSums(V::add(top.blue, bottom.blue), V::add(top.red, bottom.red));
    };
    for (ptrdiff_t x = 0; x < pixels; x += V::kBytes) {
        const auto topLeft = converter.readHalf(rows.in[0] + 4 * x);
        const auto bottomLeft = converter.readHalf(rows.in[1] + 4 * x);
        const auto leftSums = sums(topLeft, bottomLeft);
        const auto topRight = converter.readHalf(rows.in[0] + 4 * x + 2 * V::kBytes);
        const auto bottomRight = converter.readHalf(rows.in[1] + 4 * x + 2 * V::kBytes);
        // out[0] and out[2] are the luma rows of in[0] and in[1]; out[1] is the chroma row between
        // them that serves both.
        V::store(rows.out[0] + x, converter.lumaOf(topLeft, topRight));
        V::store(rows.out[2] + x, converter.lumaOf(bottomLeft, bottomRight));
        V::store(rows.out[1] + x, converter.chromaOf(leftSums, sums(topRight, bottomRight), 2));
    }
}

// The kernel records the same step that passBlocks advances by, so the two must change together.
template <class V, class Reader, class Writer>
constexpr Kernel kBlocks{passBlocks<Reader, Writer, V::kBytes>, V::kBytes};

/// The kernels that both instruction sets have, taking every width.
template <class V>
constexpr KernelSet kSharedKernels{
    .ycbcr42xBiToRGBA = {toRgba<V, DealingReader<V, BiplanarReader<V>>>, V::kBytes},
    .ycbcr42xPlanarToRGBA = {toRgba<V, DealingReader<V, PlanarReader<V, 2>>>, V::kBytes},
    .ycbcr411PlanarToRGBA = {toRgba<V, DealingReader<V, PlanarReader<V, 4>>>, V::kBytes},
    .ycbcr422PackedToRGBA = {toRgba<V, PackedReader<V, true>>, V::kBytes},
    .rgbaToYCbCr422Packed = kBlocks<V, RgbaReader<V>, PackedWriter<V>>,
    .rgbaToYCbCr422Bi = kBlocks<V, RgbaReader<V>, BiplanarWriter<V>>,
    .rgbaToYCbCr420Bi = {rgbaTo420<V>, V::kBytes},
    .rgbaToLuma = kBlocks<V, RgbaReader<V>, LumaWriter<V>>,
    .jpegPlanarTo422Packed = kBlocks<V, FullRangeReader<V, PlanarReader<V, 2>>, PackedWriter<V>>,
    .jpegBiTo422Packed = kBlocks<V, FullRangeReader<V, BiplanarReader<V>>, PackedWriter<V>>,
    .jpeg422Packed = kBlocks<V, FullRangeReader<V, PackedReader<V>>, PackedWriter<V>>,
};

} // namespace Tollerwyn::Graphics::YCbCr::Vector
