/*
 * Translates video codec names between the module and the host, in both directions, from one table
 * of families. A family is found by its codec type or by the host's format id, and a variant
 * within it by id or by code. DNx and MPEG-4 Visual are handled apart on the way from the host,
 * because the table alone cannot identify them.
 */
#include "engine/source/frameworks/codec_tables.h"

#include <algorithm>
#include <span>

namespace Tollerwyn::Video {

namespace {

using enum ChromaCode;
using namespace HostVideoFormat;

// Pairs a host code with the module's id. A code of 0 means that the row names none.
struct Variant {
    uint32_t code = 0;
    CodecId id = CodecId::Unknown;

    // Implicit, so that a family can give a bare id as its usual variant, with code 0.
    constexpr Variant(CodecId codec = CodecId::Unknown) : id(codec) {}
    // Takes exactly four characters and the terminator; a code of another length does not compile.
    // That is why the blank in "dvc " has to stay.
    constexpr Variant(const char (&text)[5], CodecId codec) : code(hostFourCc(text)), id(codec) {}
};

constexpr Variant kDvVariants[] = {{"dvc ", CodecId::DvNtsc}, {"dvcp", CodecId::Dvcp}, {"dvpp", CodecId::Dvpp},
                                   {"dv5n", CodecId::Dv5n},   {"dv5p", CodecId::Dv5p}, {"dvhp", CodecId::Dvhp},
                                   {"dvhq", CodecId::Dvhq},   {"dvh6", CodecId::Dvh6}, {"dvh5", CodecId::Dvh5},
                                   {"dvh3", CodecId::Dvh3},   {"dvh2", CodecId::Dvh2}};
constexpr Variant kJpegVariants[] = {{"jpeg", CodecId::Jpeg}, {"dmb1", CodecId::Dmb1}};
constexpr Variant kMpeg2HdVariants[] = {{"mp2h", CodecId::Mp2h},
                                        {"mp24", CodecId::Mp24},
                                        {"m22h", CodecId::M22h},
                                        {"m224", CodecId::M224},
                                        {"m22m", CodecId::M22m}};
constexpr Variant kAvcIntraVariants[] = {{"ai57", CodecId::Ai57}, {"ai5p", CodecId::Ai5p}, {"ai5i", CodecId::Ai5i},
                                         {"ai17", CodecId::Ai17}, {"ai1p", CodecId::Ai1p}, {"ai1i", CodecId::Ai1i},
                                         {"ai27", CodecId::Ai27}, {"ai2p", CodecId::Ai2p}, {"ai2i", CodecId::Ai2i}};
constexpr Variant kProResVariants[] = {{"ap4x", CodecId::ProRes4444Xq}, {"ap4h", CodecId::ProRes4444},
                                       {"apch", CodecId::ProRes422Hq},  {"apcn", CodecId::ProRes422},
                                       {"apcs", CodecId::ProRes422Lt},  {"apco", CodecId::ProRes422Proxy}};

// What the variants of a codec have in common. A bit depth of 0 leaves the depth open, as NotGiven
// does for the chroma.
struct Family {
    CodecType type;
    Uid formatId;
    ChromaCode chroma;
    uint8_t bitDepth;
    /// Stands for every code and every id that no variant has.
    Variant usual = {};
    // Only a view, so it must refer to an array that lives as long as the table, as the constants
    // above do.
    std::span<const Variant> variants = {};

    // Searches by code or by id, depending on the member passed. In the Motion JPEG family the
    // code "dmb1" finds Dmb1, while an unlisted code gets the usual Mjpg. Without variants the
    // answer is always the usual one.
    template <class Key>
    Variant find(Key key, Key Variant::*field) const
    {
        const auto found = std::ranges::find(variants, key, field);
        return found == variants.end() ? usual : *found;
    }
};

// Each type has one row. The two DNx rows share a format id, so a search by that id would stop at
// DnxHd for both. Where the usual variant is empty, an unlisted code yields the id Unknown, and an
// unlisted id yields code 0.
constexpr Family kFamilies[] = {
    {CodecType::Dv, kDv, NotGiven, 8, CodecId::Dvsl, kDvVariants},
    {CodecType::MotionJpeg, kMotionJpeg, NotGiven, 8, {"MJPG", CodecId::Mjpg}, kJpegVariants},
    {CodecType::H263, kH263, Chroma420, 8, {"h263", CodecId::H263}},
    {CodecType::H264, kH264, Chroma420, 0, CodecId::H264},
    {CodecType::Hevc, kHevc, Chroma420, 8, {"hvc1", CodecId::HostHevc}},
    {CodecType::AvcIntra, kAvcIntra, Chroma422, 10, {}, kAvcIntraVariants},
    {CodecType::Mpeg2Hd422, kMpeg2Hd422, Chroma422, 8, {}, kMpeg2HdVariants},
    {CodecType::Mpeg2, kMpeg2, Chroma420, 8, {"mp2v", CodecId::Mpeg2}},
    {CodecType::ProRes, kProRes, Chroma422, 10, {}, kProResVariants},
    {CodecType::DnxHd, kDnx, NotGiven, 0},
    {CodecType::DnxHr, kDnx, NotGiven, 0},
};

/// The tags of MPEG-4 Visual in AVI files, for which the host has no format id.
constexpr uint32_t kMpeg4VisualTags[] = {hostFourCc("FMP4"), hostFourCc("fmp4"), hostFourCc("XVID"), hostFourCc("xvid"),
                                         hostFourCc("DIVX"), hostFourCc("divx"), hostFourCc("DX50"), hostFourCc("dx50"),
                                         hostFourCc("MP4V"), hostFourCc("mp4v")};

// Both ranges include their ends: 1237 is DnxHd and 1272 is DnxHr, while 1265 falls between them
// and leaves type and id Unknown.
CodecIdentity identifyDnx(uint32_t compressionId)
{
    if (compressionId >= 1235 && compressionId <= 1260)
        return {CodecType::DnxHd, CodecId::DnxHd};
    if (compressionId >= 1270 && compressionId <= 1274)
        return {CodecType::DnxHr, CodecId::DnxHr};
    return {};
}

} // namespace

VideoCodecDescriptor decodeVideoCodecDescriptor(CodecType type, CodecId id)
{
    const Family* family = std::ranges::find(kFamilies, type, &Family::type);
    if (family == std::end(kFamilies))
        return {};
    const Variant variant = family->find(id, &Variant::id);
    // The ProRes row describes the 4:2:2 variants, so the two 4444 ones override its chroma, and
    // Xq its depth as well. ProRes422Hq gives "apch", 4:2:2 and 10 bits; ProRes4444Xq gives
    // "ap4x", 4:4:4 and 12 bits.
    const bool isXq = variant.id == CodecId::ProRes4444Xq;
    return {.formatId = family->formatId,
            .code = variant.code,
            .chroma = isXq || variant.id == CodecId::ProRes4444 ? Chroma444 : family->chroma,
            .bitDepth = isXq ? uint8_t{12} : family->bitDepth};
}

std::optional<CodecIdentity> codecTypeFromHostFormat(const Uid& formatId, uint32_t code)
{
    // Must come before the table search, which cannot tell the two DNx types apart. For DNx the
    // code is a compression id, not four characters.
    if (formatId == kDnx)
        return identifyDnx(code);
    // The tags count only without a format id; a format with a listed id is judged by its own row,
    // even if its code is one of these tags.
    if (formatId == Uid{} && std::ranges::find(kMpeg4VisualTags, code) != std::end(kMpeg4VisualTags))
        return CodecIdentity{CodecType::Mpeg4, CodecId::Mp4v};
    const Family* family = std::ranges::find(kFamilies, formatId, &Family::formatId);
    if (family == std::end(kFamilies))
        return std::nullopt;
    // Once the family is known, an unlisted code does not make the answer empty: any code under
    // the H.264 id gives H264, and an unlisted one under ProRes gives the type ProRes with the id
    // Unknown.
    return CodecIdentity{family->type, family->find(code, &Variant::code).id};
}

} // namespace Tollerwyn::Video
