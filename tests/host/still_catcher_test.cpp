#include "host/still_catcher.h"

#include <gtest/gtest.h>

#include <map>

namespace Tollerwyn::Host {
namespace {

/// Stands in for the player: at each locate it presents, each with a serial of its own, the pictures that the test
/// wrote for that place, by the frame time that each shows. A picture shows its frame time in its width.
class ScriptedView final : public ITransportCallback {
public:
    explicit ScriptedView(StillCatcher& catcher) : catcher_(catcher) {}

    std::map<double, std::vector<std::optional<int64_t>>> pictures;

    void located(double position) override
    {
        for (const std::optional<int64_t> frameTime : pictures[position]) {
            const Bitmap picture({static_cast<int32_t>(frameTime.value_or(0) + 1), 1});
            catcher_.observe({picture, {.position = position, .serial = ++serial_}, frameTime});
        }
    }
    void started() override {}
    void stopped() override {}
    void running(double, double, double) override {}
    double period() override { return 0.02; }

private:
    StillCatcher& catcher_;
    uint64_t serial_ = 0;
};

TEST(StillCatcher, TakesAPictureWithoutItsFrameAsTheAnswerOnlyWhereNoneCanCome)
{
    std::vector<int64_t> asked;
    StillCatcher catcher([&](int64_t frame) {
        asked.push_back(frame);
        return frame != 0;
    });
    Transport transport(Transport::Ticks::Manual);
    ScriptedView view(catcher);
    transport.addTransportCallback(&view);
    Window window({16, 16});

    const struct {
        int64_t frame;
        std::vector<std::optional<int64_t>> pictures;
        std::optional<int64_t> caught;
        std::vector<int64_t> asked;
    } cases[] = {
        // Nothing was drawn before: the decoder says whether the frame comes.
        {0, {std::nullopt}, std::nullopt, {0}},
        // However soon it was drawn, a picture without the frame may be one that the player gave up waiting for.
        {1, {std::nullopt, 10}, 10, {1}},
        // One that shows the frame before, as such a picture does once a frame has been shown.
        {2, {10, 20}, 20, {2}},
        // After a frame, a picture without one is the player's answer.
        {3, {std::nullopt}, std::nullopt, {}},
        // And so is the picture drawn again, without the frame that the decoder said would come.
        {4, {std::nullopt, std::nullopt}, std::nullopt, {4}},
        {5, {50}, 50, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.frame);
        const double position = static_cast<double>(test.frame) / 25;
        view.pictures[position] = test.pictures;
        asked.clear();
        const std::optional<Bitmap> caught = catcher.capture(transport, window, position, test.frame);
        ASSERT_EQ(caught.has_value(), test.caught.has_value());
        if (caught) {
            EXPECT_EQ(caught->size().width, *test.caught + 1);
        }
        EXPECT_EQ(asked, test.asked);
    }
    transport.removeTransportCallback(&view);
}

} // namespace
} // namespace Tollerwyn::Host
