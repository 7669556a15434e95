/*
 * Converts and re-packs rows of pixels 16 bytes at a time. The colour conversions are instantiated
 * from vector_kernels.h with the operations of Ssse3. The 8-bit re-packing pairs the shared
 * readers and writers or runs a loop of its own, while the deeper layouts travel as blocks of
 * 16-bit words with the sample at the top, which writers of 10-bit fields round down. makeKernels
 * ties it all into one constant table. Rows have to be whole blocks long, as the loops have no
 * code for a remainder.
 */
#include "graphics/transfer/kernels/x86/vector_kernels.h"

namespace Tollerwyn::Graphics::YCbCr {

namespace {

using namespace Vector;
using Vec = __m128i;

/// Operations work on signed 16-bit words unless they say otherwise.
struct Ssse3 {
    using Vec = __m128i;
    static constexpr int kBytes = 16;
    /// Colour arithmetic keeps this many bits below an 8-bit step.
    static constexpr int kFractionBits = 5;

    static Vec load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
    /// Bytes into words; the second form gives two words for each.
    static Vec loadWidened(const uint8_t* p) { return zipBytesLow(_mm_loadu_si64(p), words(0)); }
    // Reads four bytes, the quarter-width chroma of 16 pixels. An index of -1 clears a byte, so
    // the result is the words c0 c0 c1 c1 c2 c2 c3 c3.
    static Vec loadWidenedTwice(const uint8_t* p)
    {
        return shuffle(loadFour(p), _mm_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1));
    }
    static Vec loadFour(const uint8_t* p)
    {
        int32_t value;
        // Copied rather than read through a cast pointer, since `p` need not be aligned for an
        // int32_t.
        __builtin_memcpy(&value, p, sizeof value);
        return _mm_cvtsi32_si128(value);
    }
    static void store(uint8_t* p, Vec a) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), a); }

    static Vec bytes(int value) { return _mm_set1_epi8(static_cast<char>(value)); }
    static Vec words(int value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }
    static Vec repeat(__m128i lane) { return lane; }

    static Vec add(Vec a, Vec b) { return _mm_add_epi16(a, b); }
    static Vec addSaturated(Vec a, Vec b) { return _mm_adds_epi16(a, b); }
    /// The sums of neighbours in `a`, then those in `b`.
    static Vec addPairs(Vec a, Vec b) { return _mm_hadd_epi16(a, b); }
    static Vec subtract(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
    static Vec subtractBytesToZero(Vec a, Vec b) { return _mm_subs_epu8(a, b); }
    /// Q15, rounded.
    static Vec multiply(Vec a, Vec b) { return _mm_mulhrs_epi16(a, b); }
    /// The weighted sum of the two unsigned bytes of each word.
    static Vec weighBytes(Vec a, Vec weights) { return _mm_maddubs_epi16(a, weights); }
    static Vec shiftLeft(Vec a, int bits) { return _mm_slli_epi16(a, bits); }
    static Vec shiftRight(Vec a, int bits) { return _mm_srai_epi16(a, bits); }

    /// Words into bytes, limited to 0 to 255.
    static Vec pack(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
    static Vec shuffle(Vec a, Vec mask) { return _mm_shuffle_epi8(a, mask); }
    static Vec zipBytesLow(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
    static Vec zipBytesHigh(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
    static Vec zipWordsLow(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
    static Vec zipWordsHigh(Vec a, Vec b) { return _mm_unpackhi_epi16(a, b); }
    static Vec lowHalves(Vec a, Vec b) { return _mm_unpacklo_epi64(a, b); }
    static Vec highHalves(Vec a, Vec b) { return _mm_unpackhi_epi64(a, b); }

    // With a single lane there is nothing to put in order.
    static Vec joinLanes(Vec a) { return a; }
    static Vec dealQuads(Vec a) { return a; }
    static Vec joinLanesAndDeal(Vec a) { return a; }
    static Vec collectQuads(Vec a) { return a; }
};
using V = Ssse3;

/// The first 8, 12 or 16 bytes of a vector.
template <int kBytes>
Vec loadFirst(const uint8_t* p)
{
    // Twelve bytes are read as eight and four, so that the load does not run past the end of a row
    // of three-byte pixels or six-pixel blocks.
    if constexpr (kBytes == 12)
        return V::lowHalves(_mm_loadu_si64(p), V::loadFour(p + 8));
    return kBytes == 8 ? _mm_loadu_si64(p) : V::load(p);
}

template <int kBytes>
void storeFirst(uint8_t* p, Vec a)
{
    // Writes exactly kBytes; whatever the vector holds above them is dropped.
    __builtin_memcpy(p, &a, kBytes);
}

// 8-bit re-packing.

void packedTo420(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    // Rows come in pairs: in[0] and in[1] give luma and chroma of the top row, in[2] and in[3]
    // those of the bottom row. Luma goes to out[0] and out[2], the chroma they share to out[1].
    const PackedReader<V> topRow(rows.in, settings);
    const PackedReader<V> bottomRow(rows.in + 2, settings);
    const BiplanarWriter<V> writer(rows.out, settings);
    const LumaWriter<V> bottomWriter(rows.out + 2, settings);
    for (ptrdiff_t x = 0; x < pixels; x += V::kBytes) {
        const Block<V> top = topRow.read(x);
        const Block<V> bottom = bottomRow.read(x);
        // The average rounds halves up, so 100 and 101 give 101.
        writer.write(x, {top.luma, _mm_avg_epu8(top.chroma, bottom.chroma)});
        bottomWriter.write(x, bottom);
    }
}

void scaleRange(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    // The factor comes with the settings, so nothing here depends on which plane is scaled;
    // FullRangeReader uses fixed factors for luma and chroma instead.
    for (ptrdiff_t x = 0; x < pixels; x += V::kBytes)
        V::store(rows.out[0] + x, toVideoRange<V>(V::load(rows.in[0] + x), settings.rangeFactor));
}

/// Shuffles four pixels at a time, and sets the bits of `constant`.
template <int kSourceBytes, int kDestinationBytes>
void shufflePixels(const KernelRows& rows, ptrdiff_t pixels, const uint8_t (&order)[16], Vec constant)
{
    const uint8_t* const in = rows.in[0];
    uint8_t* const out = rows.out[0];
    const Vec mask = V::load(order);
    for (ptrdiff_t x = 0; x < pixels; x += 4) {
        // Loads and stores exactly four pixels, as either side may have three bytes for each and a
        // full vector would reach into the next four.
        const Vec source = loadFirst<4 * kSourceBytes>(in + kSourceBytes * x);
        storeFirst<4 * kDestinationBytes>(out + kDestinationBytes * x, V::shuffle(source, mask) | constant);
    }
}

template <int kBytes>
void gatherChannels(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    // With three-byte pixels the last four entries stay 0 and pick byte 0, which does no harm
    // because storeFirst drops those bytes.
    uint8_t order[16]{};
    // Here the permutation names the source byte for each destination byte. With three bytes and a
    // permutation starting 2, 1, 0, entry 4 is channel 1 of pixel 1 and gets 1 * 4 + 1 = 5.
    for (int i = 0; i < 4 * kBytes; ++i)
        order[i] = i / kBytes * 4 + settings.permutation[i % kBytes];
    shufflePixels<4, kBytes>(rows, pixels, order, V::words(0));
}

void addAlpha(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    // A shuffle index with its top bit set gives a zero byte, which leaves room for the alpha that
    // is put in by OR.
    constexpr uint8_t kZero = 0x80;
    uint8_t order[16]{};
    // The permutation is read the other way round from gatherChannels: it names the destination of
    // each source byte, and its last entry the place of alpha. It must hold 0 to 3 once each, or
    // some entry stays 0 and copies byte 0. With 2, 1, 0, 3 the second pixel gets order[6] = 3,
    // order[5] = 4, order[4] = 5 and order[7] = kZero.
    for (int pixel = 0; pixel < 4; ++pixel) {
        for (int k = 0; k < 4; ++k)
            order[4 * pixel + settings.permutation[k]] = k < 3 ? 3 * pixel + k : kZero;
    }
    // The multiplication binds before the shift. An alpha of 255 at place 3 becomes 0xFF000000,
    // the last byte of the pixel in little-endian memory.
    const uint32_t alpha = uint32_t{settings.alpha} << 8 * settings.permutation[3];
    shufflePixels<3, 4>(rows, pixels, order, _mm_set1_epi32(static_cast<int32_t>(alpha)));
}

void splitChannels(const KernelRows& rows, ptrdiff_t pixels, const KernelSettings& settings)
{
    // The first null output ends the work, so the wanted planes must come first without gaps. Each
    // plane takes its own pass over the source.
    for (int k = 0; k < 4 && rows.out[k]; ++k) {
        // The constant is the bytes 0, 4, 8, 12 in memory order. For permutation[k] = 2 every
        // group of the mask reads 2, 6, 10, 14, that channel of four pixels; four such groups then
        // make the 16 bytes of one store.
        const Vec mask = _mm_add_epi8(V::bytes(settings.permutation[k]), _mm_set1_epi32(0x0C080400));
        for (ptrdiff_t x = 0; x < pixels; x += V::kBytes) {
            const auto quad = [&](int i) { return V::shuffle(V::load(rows.in[0] + 4 * x + 16 * i), mask); };
            V::store(rows.out[k] + x,
                     V::lowHalves(_mm_unpacklo_epi32(quad(0), quad(1)), _mm_unpacklo_epi32(quad(2), quad(3))));
        }
    }
}

// 10-bit and 16-bit re-packing. Here a block has a word for each sample: eight pixels, or the six of a V210 block.

Vec toTenBits(Vec samples)
{
    // Adds half a step and drops six bits. The addition has to saturate: 65535 stays 65535 and
    // gives 1023, where a wrapped sum of 31 would give 0.
    return _mm_srli_epi16(_mm_adds_epu16(samples, V::words(32)), 6);
}

template <int kPixels>
struct Biplanar16Reader : BiplanarReader<V> {
    using BiplanarReader::BiplanarReader;
    Block<V> read(ptrdiff_t x) const
    {
        // Both planes advance two bytes a pixel, because a Cb and Cr pair of four bytes serves two
        // pixels.
        return {loadFirst<2 * kPixels>(luma + 2 * x), loadFirst<2 * kPixels>(chroma + 2 * x)};
    }
};

struct Planar16Reader {
    const uint8_t *luma, *cb, *cr;
    // The byte order is the identity shuffle with sourceSwapped XORed in: a value of 1 turns 0, 1,
    // 2, 3 into 1, 0, 3, 2 and so exchanges the bytes of each word.
    Vec byteOrder, shift;

    Planar16Reader(const uint8_t* const* in, const KernelSettings& settings)
        : luma(in[0]), cb(in[1]), cr(in[2]),
          byteOrder(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15) ^
                    V::bytes(settings.sourceSwapped)),
          shift(_mm_cvtsi32_si128(settings.leftShift))
    {}
    // The bytes must be in order before the shift, which carries bits from the low byte to the
    // high one. A leftShift of 6 takes the 10-bit 1023 to 65472, the alignment that toTenBits
    // expects.
    Vec adjust(Vec samples) const { return _mm_sll_epi16(V::shuffle(samples, byteOrder), shift); }
    Block<V> read(ptrdiff_t x) const
    {
        // Each chroma plane has a two-byte sample for two pixels, so its offset in bytes is just
        // x. The zip makes the pairs of Cb and Cr.
        return {adjust(V::load(luma + 2 * x)), adjust(V::zipWordsLow(loadFirst<8>(cb + x), loadFirst<8>(cr + x)))};
    }
};

struct Packed16Reader : BiplanarReader<V> {
    using BiplanarReader::BiplanarReader;
    static Vec chromaThenLuma(const uint8_t* pixels)
    {
        // Chroma is the first word of each pixel. It is moved to the low half and luma to the high
        // half, so that `read` can join the halves of two vectors.
        return V::shuffle(V::load(pixels), _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
    }
    Block<V> read(ptrdiff_t x) const
    {
        return {V::highHalves(chromaThenLuma(luma + 4 * x), chromaThenLuma(luma + 4 * x + 16)),
                V::lowHalves(chromaThenLuma(chroma + 4 * x), chromaThenLuma(chroma + 4 * x + 16))};
    }
};

// Every V210 field lies within two bytes, 0, 2 or 4 bits up, so a shuffle and a multiplication move it.

struct V210Reader {
    const uint8_t* row;

    V210Reader(const uint8_t* const* in, const KernelSettings&) : row(in[0]) {}
    Block<V> read(ptrdiff_t x) const
    {
        // Six pixels take 16 bytes, so x = 12 starts at byte 32. x has to be a multiple of 6.
        const Vec block = V::load(row + x / 6 * 16);
        // Leaves each field in the top ten bits of a word: the multiplication pushes the bits
        // above it out, and the mask clears those below. A field at bit 0 of its two bytes needs a
        // factor of 64, at bit 2 16, at bit 4 4. SSSE3 has no shift with a separate count for each
        // word, hence the factors.
        const auto fields = [block](Vec bytes, Vec factors) {
            return _mm_mullo_epi16(V::shuffle(block, bytes), factors) & V::words(0xFFC0);
        };
        return {fields(_mm_setr_epi8(1, 2, 4, 5, 6, 7, 9, 10, 12, 13, 14, 15, -1, -1, -1, -1),
                       _mm_setr_epi16(16, 64, 4, 16, 64, 4, 0, 0)),
                fields(_mm_setr_epi8(0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 13, 14, -1, -1, -1, -1),
                       _mm_setr_epi16(64, 4, 16, 64, 4, 16, 0, 0))};
    }
};

struct V210Writer : LumaWriter<V> {
    using LumaWriter::LumaWriter;
    void write(ptrdiff_t x, const Block<V>& block) const
    {
        // The way back from V210Reader: the ten bits are moved up by 0, 2 or 4 with a factor of 1,
        // 4 or 16, then their two bytes go to their place in the block. Even 1023 * 16 = 16368
        // stays within the word.
        const auto fields = [](Vec samples, Vec factors, Vec bytes) {
            return V::shuffle(_mm_mullo_epi16(toTenBits(samples), factors), bytes);
        };
        const Vec luma = fields(block.luma, _mm_setr_epi16(4, 1, 16, 4, 1, 16, 0, 0),
                                _mm_setr_epi8(-1, 0, 1, -1, 2, 3, 4, 5, -1, 6, 7, -1, 8, 9, 10, 11));
        const Vec chroma = fields(block.chroma, _mm_setr_epi16(1, 16, 4, 1, 16, 4, 0, 0),
                                  _mm_setr_epi8(0, 1, 2, 3, -1, 4, 5, -1, 6, 7, 8, 9, -1, 10, 11, -1));
        // Luma and chroma fields share bytes but not bits, so OR joins them. The top two bits of
        // each 32-bit word stay 0.
        V::store(row + x / 6 * 16, luma | chroma);
    }
};

template <int kPixels>
struct Biplanar16Writer : BiplanarWriter<V> {
    using BiplanarWriter::BiplanarWriter;
    void write(ptrdiff_t x, const Block<V>& block) const
    {
        // The six-pixel form writes 12 bytes to each plane, so blocks follow one another without a
        // gap.
        storeFirst<2 * kPixels>(luma + 2 * x, block.luma);
        storeFirst<2 * kPixels>(chroma + 2 * x, block.chroma);
    }
};

struct Packed16Writer : LumaWriter<V> {
    using LumaWriter::LumaWriter;
    void write(ptrdiff_t x, const Block<V>& block) const
    {
        // The zip puts chroma first in each pixel, the order Packed16Reader takes.
        V::store(row + 4 * x, V::zipWordsLow(block.chroma, block.luma));
        V::store(row + 4 * x + 16, V::zipWordsHigh(block.chroma, block.luma));
    }
};

template <int kPixels>
struct YCbCr10A2Writer : LumaWriter<V> {
    using LumaWriter::LumaWriter;
    void write(ptrdiff_t x, const Block<V>& block) const
    {
        const Vec luma = toTenBits(block.luma);
        // Multiplies Cb by 1 and Cr by 1024 and adds them, which leaves Cb in bits 0 to 9 and Cr
        // in bits 10 to 19. It stands in for a shift and an OR.
        const Vec cbCr = _mm_madd_epi16(toTenBits(block.chroma), _mm_set1_epi32(1024 << 16 | 1));
        // Moves Cb to bit 10 and Cr to bit 20, clear of the luma, and sets both alpha bits.
        const Vec shared = _mm_slli_epi32(cbCr, 10) | _mm_set1_epi32(static_cast<int32_t>(3u << 30));
        // Each pair of chroma samples is doubled here, since this layout has chroma for every
        // pixel.
        V::store(row + 4 * x, _mm_unpacklo_epi32(shared, shared) | V::zipWordsLow(luma, V::words(0)));
        // Six pixels fill 24 bytes, so the second store is then 8 bytes long instead of 16.
        storeFirst<4 * kPixels - 16>(row + 4 * x + 16,
                                     _mm_unpackhi_epi32(shared, shared) | V::zipWordsHigh(luma, V::words(0)));
    }
};

// kPixels must also be the block size of the reader and writer given, or blocks would leave gaps
// or overlap.
template <class Reader, class Writer, int kPixels>
constexpr Kernel kDeepBlocks{passBlocks<Reader, Writer, kPixels>, kPixels};

consteval KernelSet makeKernels()
{
    KernelSet set = kSharedKernels<V>;
    set.rgbaToYCbCr420Bi.leastWidth = 8;
    // This form multiplies and rounds each row's colour differences before it adds the rows, where
    // the main form adds first, so the two can differ in the last bit.
    set.rgbaToYCbCr420Bi.runNarrow = rgbaTo420<V, true>;

    set.jpegPlane = {scaleRange, V::kBytes};
    set.copyRGBA = {gatherChannels<4>, 4};
    set.copyRGBAToRGB = {gatherChannels<3>, 4};
    set.copyRGBToRGBA = {addAlpha, 4};
    set.splitRGBA = {splitChannels, V::kBytes};
    set.copyYCbCr422Packed = kBlocks<V, PackedReader<V>, PackedWriter<V>>;
    set.copy422PackedTo422Bi = kBlocks<V, PackedReader<V>, BiplanarWriter<V>>;
    set.copy422PackedTo420Bi = {packedTo420, V::kBytes};
    // One kernel does for 4:2:2 and 4:2:0 sources, because it sees one row of luma and one of
    // chroma and does not know how often a chroma row is used.
    set.copy42xBiTo422YCbCr = kBlocks<V, BiplanarReader<V>, PackedWriter<V>>;
    set.copy42xPlanarTo422YCbCr = kBlocks<V, PlanarReader<V, 2>, PackedWriter<V>>;
    set.copy411PlanarTo422YCbCr = kBlocks<V, PlanarReader<V, 4>, PackedWriter<V>>;

    set.copy422Packed10To42xBiYCbCr16 = kDeepBlocks<V210Reader, Biplanar16Writer<6>, 6>;
    set.copy422Packed16To42xBiYCbCr16 = kDeepBlocks<Packed16Reader, Biplanar16Writer<8>, 8>;
    set.copy42xBi16To422Packed10 = kDeepBlocks<Biplanar16Reader<6>, V210Writer, 6>;
    set.copy42xBi16To422Packed16 = kDeepBlocks<Biplanar16Reader<8>, Packed16Writer, 8>;
    set.copy42xBi16To444YCbCr10A2 = kDeepBlocks<Biplanar16Reader<8>, YCbCr10A2Writer<8>, 8>;
    set.copy422Packed10To444YCbCr10A2 = kDeepBlocks<V210Reader, YCbCr10A2Writer<6>, 6>;
    set.copy422Packed16To444YCbCr10A2 = kDeepBlocks<Packed16Reader, YCbCr10A2Writer<8>, 8>;
    set.copyPlanar16To444YCbCr10A2 = kDeepBlocks<Planar16Reader, YCbCr10A2Writer<8>, 8>;
    return set;
}

} // namespace

constinit const KernelSet kSsse3Kernels = makeKernels();

} // namespace Tollerwyn::Graphics::YCbCr
