/*
 * Checks the codec tables in both directions. Each row turns a codec type and id into a host
 * format id, code, chroma and bit depth, then hands the format id and code back and compares the
 * type and id that return. Further checks cover a codec without a format id, tags without a format
 * id, and a format id whose code picks the codec.
 */
#include "engine/source/frameworks/codec_tables.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace HostVideoFormat;

TEST(CodecTables, MapBetweenTheModulesNumbersAndTheHosts)
{
    const struct {
        int type, id;
        Uid format;
        uint32_t code;
        // The id that comes back need not be the one that went in: type 3 with id 1 gives code 0,
        // and kDv with code 0 returns as id 12.
        int chroma, depth, idBack;
    } cases[] = {
        {3, 3, kDv, 0x20637664, 0, 8, 3},
        {3, 1, kDv, 0, 0, 8, 12},
        {7, 21, kMotionJpeg, hostFourCc("MJPG"), 0, 8, 23},
        {5, 31, kH264, 0, 0x22, 0, 30},
        {6, 35, kHevc, hostFourCc("hvc1"), 0x22, 8, 32},
        {11, 37, kProRes, hostFourCc("ap4x"), 0x11, 12, 37},
        {11, 36, kProRes, hostFourCc("ap4h"), 0x11, 10, 36},
        {11, 99, kProRes, 0, 0x12, 10, 0},
        {15, 48, kAvcIntra, hostFourCc("ai1p"), 0x12, 10, 48},
        {16, 54, kMpeg2Hd422, hostFourCc("m224"), 0x12, 8, 54},
    };
    for (const auto& [type, id, format, code, chroma, depth, idBack] : cases) {
        SCOPED_TRACE(id);
        const VideoCodecDescriptor found = decodeVideoCodecDescriptor(CodecType(type), CodecId(id));
        EXPECT_EQ(found.formatId, format);
        EXPECT_EQ(std::tuple(found.code, int(found.chroma), found.bitDepth), std::tuple(code, chroma, depth));
        EXPECT_EQ(codecTypeFromHostFormat(format, code), (CodecIdentity{CodecType(type), CodecId(idBack)}));
    }
    EXPECT_EQ(decodeVideoCodecDescriptor(CodecType::Mpeg4, CodecId::Mp4v).formatId, Uid());
    EXPECT_EQ(codecTypeFromHostFormat(Uid(), 0), std::nullopt);
    // MPEG-4 Visual in AVI has no format id, only its tags.
    for (const uint32_t tag :
         {hostFourCc("FMP4"), hostFourCc("XVID"), hostFourCc("DIVX"), hostFourCc("DX50"), hostFourCc("MP4V")})
        EXPECT_EQ(codecTypeFromHostFormat(Uid(), tag), (CodecIdentity{CodecType::Mpeg4, CodecId::Mp4v})) << tag;
    EXPECT_EQ(codecTypeFromHostFormat(Uid(), hostFourCc("DIV3")), std::nullopt);
    EXPECT_EQ(codecTypeFromHostFormat(kDnx, 1260), (CodecIdentity{CodecType::DnxHd, CodecId::DnxHd}));
    EXPECT_EQ(codecTypeFromHostFormat(kDnx, 1270), (CodecIdentity{CodecType::DnxHr, CodecId::DnxHr}));
    // An unknown code under a known format id gives a default identity, while an unlisted tag
    // without a format id gives nullopt.
    EXPECT_EQ(codecTypeFromHostFormat(kDnx, 1265), CodecIdentity());
}

} // namespace
} // namespace Tollerwyn::Video
