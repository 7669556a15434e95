#include "base/string.h"

#include "base/string_object.h"
#include "base/text_conversion.h"
#include "morvelt/attribute_archive.h"
#include "morvelt/attribute_value.h"

#include <gtest/gtest.h>

#include <functional>

namespace Tollerwyn {
namespace {

constexpr CompareMode kAnyCase = CompareMode::CaseInsensitive;

/// Runs each test with every pairing of widths: of the text that is worked on, and of the arguments.
class StringWidths : public testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    static String make(const char* text, bool wide) { return wide ? String(utf8ToWide(text).c_str()) : String(text); }
    static String own(const char* text) { return make(text, std::get<0>(GetParam())); }
    static String arg(const char* text) { return make(text, std::get<1>(GetParam())); }
    static Character chr(char c) { return std::get<1>(GetParam()) ? Character(char16_t(c)) : Character(c); }
};

INSTANTIATE_TEST_SUITE_P(All, StringWidths, testing::Combine(testing::Bool(), testing::Bool()));

TEST_P(StringWidths, Compares)
{
    EXPECT_LT(own("abc").compare(arg("abd")), 0);
    EXPECT_GT(own("abc").compare(arg("ab")), 0);
    EXPECT_EQ(own("abc").compare(arg("abd"), 2), 0);
    EXPECT_EQ(own("abc").compare(arg("ABC"), -1, kAnyCase), 0);
    EXPECT_EQ(own("abc").compare(arg("")), 1);
    EXPECT_EQ(own("").compare(arg("a")), -1);
    EXPECT_EQ(own("xabc").compareAt(1, arg("abc")), 0);
    EXPECT_EQ(own("abc").compareAt(3, arg("abc")), -1);

    EXPECT_TRUE(own("abc").startsWith(arg("AB"), kAnyCase));
    EXPECT_TRUE(own("abc").endsWith(arg("bc")));
    EXPECT_FALSE(own("bc").endsWith(arg("abc")));
    EXPECT_FALSE(own("abc").startsWith(arg("")));
    EXPECT_TRUE(own("").endsWith(arg("")));

    EXPECT_EQ(own("ab").firstDifference(arg("abc")), 2);
    EXPECT_EQ(own("abC").firstDifference(arg("abc"), kAnyCase), -1);
    for (const auto& [first, second] : {std::pair("file9", "file10"), {"a07", "a007"}, {"a19b", "a21"}, {"a", "A1"}}) {
        EXPECT_LT(own(first).compareNatural(arg(second), kAnyCase), 0) << first;
        EXPECT_GT(own(second).compareNatural(arg(first), kAnyCase), 0) << first;
    }
}

TEST_P(StringWidths, Searches)
{
    const String text = own("abcbC");
    EXPECT_EQ(text.findNext(2, arg("bc"), -1, kAnyCase), 3);
    EXPECT_EQ(text.findNext(2, arg("bc"), -1, kAnyCase, 2), -1);
    EXPECT_EQ(text.findNext(-4, arg("bx"), 1), 1);
    EXPECT_EQ(text.findNext(0, arg("")), -1);
    EXPECT_EQ(text.findPrev(99, arg("bc")), 1);
    EXPECT_EQ(text.findNext(0, chr('b'), {}, 1), 1);
    EXPECT_EQ(text.findPrev(-1, chr('b')), 3);
    EXPECT_EQ(text.findPrev(2, chr('b')), 1);
    EXPECT_EQ(text.countChar(chr('c'), 0, kAnyCase), 2);
    EXPECT_TRUE(text.charEquals(5, chr(0)));
    EXPECT_FALSE(StringView(text, 0, 2).contains(arg("bc"))) << "a match must lie inside the view";
    EXPECT_TRUE(StringView(text, 9).isEmpty());
    EXPECT_EQ(StringView(text, 3, 9).length(), 2);
}

TEST_P(StringWidths, Edits)
{
    const struct {
        const char* before;
        std::function<void(String&)> edit;
        const char* after;
    } cases[] = {
        {"ab", [](String& s) { s.append(arg("cde"), 2).append(chr('!'), 2); }, "abcd!!"},
        {"ab", [](String& s) { s.insertAt(1, arg("x")).insertAt(3, arg("y")).insertAt(5, arg("z")); }, "axby"},
        {"abcd", [](String& s) { s.replace(1, 2, arg("xyz")).replace(0, 0, arg("no")).replace(4, 9, arg("")); },
         "axyz"},
        {"aAa", [](String& s) { EXPECT_EQ(s.replace(arg("a"), arg("aa"), true, kAnyCase), 3); }, "aaaaaa"},
        {"a_b_c", [](String& s) { EXPECT_TRUE(s.replaceCharSet(arg("_"), chr('+'))); }, "a+b+c"},
        {"abcd", [](String& s) { s.remove(5, 1).remove(0, 1).remove(1); }, "b"},
        {"aabbc", [](String& s) { EXPECT_TRUE(s.removeText(arg("ab"))); }, "c"},
        {"a-b+c", [](String& s) { s.removeCharSet(arg("+-")); }, "abc"},
        {"a-b c1", [](String& s) { s.removeGroup(CharGroup::NotAlphanumeric); }, "abc1"},
        {" a b\t", [](String& s) { EXPECT_TRUE(s.trim() && !s.trim()); }, "a b"},
        {"12", [](String& s) { s.trim(CharGroup::NotAlphabetic); }, ""},
        {"ab", [](String& s) { s.setChar(5, chr('x')); }, "ab   x"},
        {"abc", [](String& s) { s.setChar(1, chr(0)); }, "a"},
        {"aBc", [](String& s) { s.toUpper().toLower(1).toLower(3); }, "AbC"},
        {"Take", [](String& s) { s.nextTrailingNumber(2, u'#'); }, "Take#01"},
        {"Take#09", [](String& s) { s.nextTrailingNumber(2, u'#'); }, "Take#10"},
        {"12", [](String& s) { s.nextTrailingNumber(3, u'#', 1, true); }, "012"},
        {"a9", [](String& s) { EXPECT_FALSE(s.nextTrailingNumber(40, 0)); }, "a9"},
        // Arguments from inside the string itself.
        {"abcdef", [](String& s) { s.assign(StringView(s, 2)); }, "cdef"},
        {"abcdef", [](String& s) { s.append(StringView(s, 1)); }, "abcdefbcdef"},
        {"abc", [](String& s) { s.insertAt(1, s); }, "aabcbc"},
        {"abcdef", [](String& s) { s.replace(0, 2, StringView(s, 3)); }, "defcdef"},
    };
    for (const auto& [before, edit, after] : cases) {
        String text = own(before);
        edit(text);
        EXPECT_EQ(toUtf8String(text), after);
        EXPECT_STREQ(text.text8(), after);
    }
}

TEST(String, ConvertsForGoodAndSurvivesInvalidText)
{
    String text(u"é€中");
    text.toUpper();
    EXPECT_STREQ(text.text8(), "\xC9\x80?");
    EXPECT_FALSE(text.isWide());
    text.remove(2).toLower().append(u"𝄞");
    EXPECT_EQ(toWideString(text), u"é€𝄞");
    ASSERT_TRUE(text.toMultiByte(CodePage::Utf8));
    EXPECT_STREQ(text.text8(), "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");

    String invalid("a\xFF");
    EXPECT_FALSE(invalid.toWideString(CodePage::Utf8));
    EXPECT_STREQ(invalid.text8(), "a\xFF");
    EXPECT_TRUE(String("a\xFF", CodePage::Utf8).isEmpty());
    EXPECT_EQ(String("a\xFF", CodePage::Utf8, 2).length(), 2);
    EXPECT_EQ(String("a\0b", 3, false).length(), 3);

    String decomposed(u"e\u0301a");
    EXPECT_FALSE(decomposed.isComposed());
    EXPECT_TRUE(decomposed.compose());
    EXPECT_EQ(toWideString(decomposed), u"éa");
}

TEST(String, ScansNumbers)
{
    int64_t number = 7;
    EXPECT_FALSE(StringView("x-5").scanInt64(number, 0, false));
    EXPECT_FALSE(StringView("5").scanInt64(number, 1));
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(StringView(u"x-59", 3).scanInt64(number));
    EXPECT_EQ(number, -5);

    int32_t low = 0;
    uint8_t byte = 0;
    double real = 0;
    EXPECT_TRUE(StringView("4294967297").scanInt32(low) && StringView("1ff").scanHexByte(byte) &&
                StringView(u"1,5,5").scanDouble(real));
    EXPECT_EQ(std::tuple(low, byte, real), std::tuple(1, 0xFF, 1.5));
    EXPECT_EQ(StringView("clip12").trailingNumberIndex(3), -1);
    EXPECT_EQ(StringView("clip-12").trailingNumber(7), 12);
    EXPECT_EQ(StringView("clip").trailingNumber(7), 7);
}

TEST(String, FormatsAlikeOnEveryPlatform)
{
    EXPECT_STREQ(String()
                     .format("%I64d|%05.1f|%-3s|%3c|%ls|%hhx|100%%", int64_t{-5000000000}, 2.5, "a", 'b', u"c", 0x1FF)
                     .text8(),
                 "-5000000000|002.5|a  |  b|c|ff|100%");
    EXPECT_EQ(toWideString(String().format(u"%s|%.1S|%c|%*u|%", u"€", "xy", u'é', 3, 7U)), u"€|x|é|  7|");
    const std::string longText(5000, 'x');
    EXPECT_EQ(String().format("%s", longText.c_str()).length(), 4094);
    EXPECT_EQ(String().format(u"%hs", longText.c_str()).length(), 4095);

    const std::tuple<double, uint32_t, const char*> doubles[] = {{2.0, 6, "2"},
                                                                 {2.5, 0, "2"},
                                                                 {-0.5, 6, "-0.5"},
                                                                 {100.0000001, 6, "100"},
                                                                 {0.1, 30, "0.1"},
                                                                 {1e-10, 12, "0.0000000001"},
                                                                 {0x1p63, 6, "9223372036854775808"},
                                                                 {1e20, 0, "100000000000000000000"}};
    for (const auto& [value, precision, expected] : doubles) {
        String text;
        EXPECT_EQ(toUtf8String(text.formatDouble(value, precision)), expected);
        EXPECT_TRUE(text.isWide());
    }
}

TEST(String, IsExchangedThroughValuesArchivesAndObjects)
{
    struct Archive final : Implements<IAttributeArchive> {
        String stored;
        Result set(const char*, const AttributeValue& value) override { return okIf(stored.fromValue(value)); }
        Result get(const char*, AttributeValue& value) override
        {
            const bool hasText = !stored.isEmpty();
            stored.moveIntoValue(value);
            EXPECT_EQ(value.type, hasText ? 48 : 32);
            return okIf(hasText);
        }
    } archive;
    String text;
    EXPECT_TRUE(StringView(u"é").writeToArchive(&archive, "id"));
    EXPECT_TRUE(text.readFromArchive(&archive, "id"));
    EXPECT_FALSE(text.readFromArchive(&archive, "id"));

    const auto object = makeObject<StringObject>();
    text.exportTo(query<ITextResult>(object).get());
    EXPECT_TRUE(object->isWideString());
    EXPECT_STREQ(object->getText8(), "\xE9");
    EXPECT_STREQ(String(AttributeValue(object->asUnknown())).text8(), "\xE9");
    EXPECT_TRUE(object->isTypeOf("FObject", true));

    EXPECT_STREQ(String(AttributeValue(-3)).text8(), "-3");
    EXPECT_FALSE(text.fromValue(AttributeValue()));
    EXPECT_TRUE(text.isEmpty());

    std::vector<uint8_t> prefixed(String::kLengthPrefixedSize);
    String().assign(u'x', 300).toLengthPrefixed(prefixed.data());
    EXPECT_EQ(toUtf8String(text.fromLengthPrefixed(prefixed.data())), std::string(255, 'x'));
}

} // namespace
} // namespace Tollerwyn
