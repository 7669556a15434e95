/*
 * Checks how text is broken into lines and how a message takes the place of a clip's picture. The
 * layout test measures with a font in which width equals the number of UTF-16 units, so breaks can
 * be counted by hand. The frame test adds a framework that outbids the others for a ProRes clip,
 * makes no decoder and supplies a message, then looks for that message in the luma of decoded
 * frames.
 */
#include "base/string_object.h"
#include "engine/source/codecs/text_frame/text_box_layout.h"
#include "tests/support/clips.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/opened_clip.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

/// Every UTF-16 unit is one wide.
struct EvenFont final : Implements<IHostSizedFont> {
    // Without metrics, the layout has to do with the box's own height for its line spacing.
    Result getMetrics(FontMetrics*) override { return Result::NotImplemented; }
    Result measureText(const char16_t* text, SizeF* size) override
    {
        // Leaves the height as the caller set it.
        size->width = static_cast<double>(std::u16string_view(text).size());
        return Result::Ok;
    }
};

TEST(TextBoxLayout, BreaksAtTheLastSpaceThatFitsOrElseInTheWord)
{
    // Lines may be 10 units wide. The emoji is a surrogate pair, so taking it after nine letters
    // would need 11 units; it moves down whole and fills the next line with eight letters. The
    // last line allowed takes all remaining text, however wide: the fourth line at height 100, and
    // the second at height 16, where two lines of 8 fit.
    const struct {
        const char16_t* text;
        std::vector<std::u16string> lines;
        int32_t height = 100;
    } cases[] = {
        {u"fits well", {u"fits well"}},
        {u"one two three four", {u"one two", u"three four"}},
        {u"abcdefghijklmnopqrst", {u"abcdefghij", u"klmnopqrst"}},
        {u"abcdefghi\U0001F3AClmnopqrst", {u"abcdefghi", u"\U0001F3AClmnopqrs", u"t"}},
        {u"first second third! fourth fifth sixth", {u"first", u"second", u"third!", u"fourth fifth sixth"}},
        {u"first second third! fourth", {u"first", u"second third! fourth"}, 16},
    };
    EvenFont font;
    for (const auto& [text, expected, height] : cases) {
        TextBoxLayout layout(&font, {12, height});
        std::vector<std::u16string> texts;
        for (const TextLine& line : layout.layoutLeft({text, {1, 30, 10, 8.5}})) {
            // Lines advance by 8 although the box, and each line, is 8.5 high.
            EXPECT_EQ(line.rect, (RectF{1, 30.0 + 8.0 * static_cast<double>(texts.size()), 10, 8.5}));
            texts.push_back(line.text);
        }
        EXPECT_EQ(texts, expected);
    }

    const TextLine box{u"one two three four", {1, 30, 10, 8}};
    // Without a font nothing can be measured, and the text stays on one line.
    EXPECT_EQ(TextBoxLayout(nullptr, {12, 100}).layoutLeft(box).size(), 1u);
    // The same two lines as above, now 36 apart instead of 8.
    const auto spread = TextBoxLayout(&font, {12, 100}).layoutJustified(box);
    EXPECT_EQ(spread.at(0).rect.y, 28);
    EXPECT_EQ(spread.at(1).rect.y, 64);
}

/// Outbids every decoder, and makes none.
struct ComplainingFramework final
    : Implements<IFrameworkFactory, IVideoDecoderFramework, IFrameworkProbe, IDecoderFailureReport> {
    // One object serves all its interfaces, so asking it for a framework is just a query on
    // itself.
    Result createFramework(const Uid& kind, void** framework) override { return queryInterface(kind, framework); }
    Result probe(IUnknown*, int32_t* score, IMediaAttributes*, IMediaAttributes*) override
    {
        *score = 100;
        return Result::Ok;
    }
    IVideoDecoder* createDecoder(IUnknown*, IMediaAttributes*, IMediaAttributes*) override { return nullptr; }
    void setReported(bool) override {}
    void getMessage(StringObject* message) override
    {
        message->setText("This clip needs a decoder that is not installed on this computer.");
    }
};

TEST(TextFrame, EveryFrameShowsTheMessageWrappedAndCentred)
{
    constexpr int kWidth = 640, kHeight = 360, kLineHeight = kHeight / 12;
    const auto path =
        makeClip({.name = "a.mov", .codec = "-c:v prores", .width = kWidth, .height = kHeight, .frames = 4});
    MediaSetup setup = moduleMediaSetup();
    setup.factories.push_back(makeObject<ComplainingFramework>());
    // The host registers no classes of its own here.
    const MediaServices services({.addClasses = [](Host::ClassRegistry&) {}}, std::move(setup));
    OpenedClip clip(path);
    ASSERT_TRUE(clip.isOpen);
    // Asks for the last frame before the first, so the message cannot depend on decoding order.
    const auto frames = decodeFrames(clip.stream, {3, 0});
    const std::vector<uint8_t> pixels = pixelsOf(frames[0].get());
    // A full luma plane and two quarter-size chroma planes, without row padding: 640 x 360 x 3 / 2
    // = 345600 bytes.
    ASSERT_EQ(pixels.size(), size_t{kWidth * kHeight * 3 / 2});
    EXPECT_TRUE(pixels == pixelsOf(frames[1].get()));

    // The message takes two lines, from a third of the height on. Descenders may reach into the band below them.
    constexpr int kSlack = kLineHeight / 2;
    for (int band = 0; band < 12; ++band) {
        // These start values also suit an empty band: right > left is false, and left = 640 equals
        // 640 - 1 - (-1), so the centring check holds without a special case.
        int left = kWidth, right = -1;
        // Skips the top 10 of a band's 30 rows: band 6 begins at row 180 but is searched from 190.
        for (int y = band * kLineHeight + kLineHeight / 3; y < (band + 1) * kLineHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (pixels[y * kWidth + x] > 0)
                    left = std::min(left, x), right = std::max(right, x);
            }
        }
        ASSERT_EQ(right > left, band == 4 || band == 5) << band;
        EXPECT_NEAR(left, kWidth - 1 - right, kSlack) << band;
    }
}

} // namespace
} // namespace Tollerwyn::Video
