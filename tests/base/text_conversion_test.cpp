/*
 * Checks the conversions between UTF-8, UTF-16 and the Western code page, and the functions that
 * find a path's root and extension. Text is converted and compared with a literal result or taken
 * back to where it began, and the path cases come from a table. The tests share no state.
 */
#include "base/text_conversion.h"

#include "base/path_text.h"

#include <gtest/gtest.h>

namespace Tollerwyn {
namespace {

using namespace std::string_literals;

TEST(TextConversion, RoundTripsUtf8AndRefusesInvalidText)
{
    // The s suffix keeps the embedded null; a plain literal would end at it, after one character.
    const std::string bytes = "a\0\xC3\xA9\xF0\x9D\x84\x9E"s + std::string(600, 'z');
    const std::u16string wide = u"a\0\u00E9\U0001D11E"s + std::u16string(600, u'z');
    EXPECT_EQ(utf8ToWide(bytes), wide);
    EXPECT_EQ(wideToUtf8(wide), bytes);

    // A byte that UTF-8 never uses, a lead byte without its continuation, an overlong slash and an
    // encoded surrogate. One bad sequence empties the whole result, even after a valid "ab".
    for (const char* invalid : {"ab\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80"})
        EXPECT_EQ(utf8ToWide(invalid), u"") << invalid;
    // Each unpaired surrogate becomes U+FFFD, three bytes in UTF-8, and the z between them stays.
    EXPECT_EQ(wideToUtf8(u"\xDC00z\xD800"), "\xEF\xBF\xBDz\xEF\xBF\xBD");
    EXPECT_EQ(wideCStringToUtf8(nullptr), "");
    EXPECT_EQ(formatString("%5000d", 1).size(), 4095U);
}

TEST(TextConversion, EveryAnsiByteSurvivesTheRoundTrip)
{
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<char>(value);
        char16_t unit = 0;
        char back = 0;
        ASSERT_EQ(Platform::decodeText({&byte, 1}, {&unit, 1}, Platform::CodePage::Western), 1U) << value;
        ASSERT_EQ(Platform::encodeText({&unit, 1}, {&back, 1}, Platform::CodePage::Western), 1U) << value;
        EXPECT_EQ(back, byte);
    }
}

TEST(PathText, FindsRootAndExtension)
{
    // Path, root, extension. A backslash separates nothing here, so the last path has no root and
    // its extension runs from the dot to the end.
    const std::array<const char*, 3> cases[] = {{"", "", ""},
                                                {"D:", "D:", ""},
                                                {"D:foo.x", "", ".x"},
                                                {"/D:/x.tar.gz", "/D:/", ".gz"},
                                                {"D:/dir.x/file", "D:/", ""},
                                                {"//a", "/", ""},
                                                {"//server.x/", "//server.x/", ""},
                                                {"//server/share.x", "//server/", ".x"},
                                                {"a/.hidden", "", ".hidden"},
                                                {"name.", "", "."},
                                                {"dir/..", "", ""},
                                                {"D:\\dir.x\\file", "", ".x\\file"}};
    for (const auto& [path, root, extension] : cases) {
        EXPECT_EQ(pathRootPrefix(path), root) << path;
        EXPECT_EQ(pathExtension(path), extension) << path;
    }
    EXPECT_EQ(pathExtensionWithoutDot(copyWithForwardSlashes("D:\\dir.x\\file.mov")), "mov");
}

} // namespace
} // namespace Tollerwyn
