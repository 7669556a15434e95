/*
 * Links three recording objects into a chain and checks who is called, in what order, and where a
 * walk ends. Each object appends its letter to one shared trace, so the order of the letters is
 * the order of the calls. The objects reach each other just as long as the chain exists.
 */
#include "engine/source/frameworks/component_chain.h"

#include <gtest/gtest.h>

#include <tuple>

namespace Tollerwyn::Video {
namespace {

enum class Probe : uint32_t { Ping = 7 };

/// Writes its name into a trace when it is started or stopped.
struct Traced final : ComponentObject<> {
    Traced(std::string& to, char letter, uint32_t bit) : trace(to), name(letter), answer(bit) {}

    // The letter is written even when the answer is a failure, so the trace also shows the call
    // that ended a walk.
    bool start() override { return trace += name, succeeds; }
    bool stop() override { return start(); }
    uint32_t control(uint32_t code) override { return received = code, answer; }
    using ComponentObject::startNext;
    using ComponentObject::stopPrevious;

    std::string& trace;
    char name;
    uint32_t answer;
    uint32_t received = 0;
    bool succeeds = true;
};

struct ComponentChainTest : testing::Test {
    std::string trace;
    IPtr<Traced> a = makeObject<Traced>(trace, 'a', 0);
    IPtr<Traced> b = makeObject<Traced>(trace, 'b', 4);
    IPtr<Traced> c = makeObject<Traced>(trace, 'c', 8);
    std::vector<ComponentDescriptor> stages{ComponentDescriptor::source(a, 8), ComponentDescriptor::stage(b, 1),
                                            ComponentDescriptor::sink(c, 2)};
};

TEST_F(ComponentChainTest, StartsTravelDownstreamAndStopsUpstreamUntilOneFails)
{
    ComponentChain chain;
    ASSERT_TRUE(chain.addComponents(stages));
    EXPECT_TRUE(a->startNext());
    EXPECT_TRUE(c->stopPrevious());
    // The start from a gives "bc" and the stop from c gives "ab": a stop begins at the source, not
    // at the nearest neighbour.
    EXPECT_EQ(std::exchange(trace, ""), "bcab");

    a->succeeds = b->succeeds = false;
    EXPECT_FALSE(a->startNext());
    EXPECT_FALSE(c->stopPrevious());
    EXPECT_FALSE(c->startNext());
    EXPECT_EQ(trace, "ba");

    // Mask 3 overlaps both the 1 of the stage and the 2 of the sink, and the earlier component
    // wins.
    EXPECT_EQ(chain.findComponent(3), b.get());
    EXPECT_EQ(chain.findComponent(16), nullptr);
    EXPECT_EQ(chain.controlComponents(Probe::Ping), 12U);
    EXPECT_EQ(std::tuple(a->received, b->received, c->received), std::tuple(7U, 7U, 7U));
}

TEST_F(ComponentChainTest, AnObjectThatOutlivesItsChainReachesNobody)
{
    // The chain is a temporary that is gone at the end of this statement, so a has no neighbour
    // left to start.
    EXPECT_TRUE(ComponentChain().addComponents(stages));
    EXPECT_FALSE(a->startNext());
}

TEST_F(ComponentChainTest, RefusesMissingObjectsAndPins)
{
    ComponentChain chain;
    EXPECT_FALSE(chain.addComponents({stages[0], ComponentDescriptor::sink(nullptr, 2)}));
    EXPECT_FALSE(chain.addComponents({stages[1], stages[0]}));
    EXPECT_EQ(chain.findComponent(~0U), nullptr);
}

} // namespace
} // namespace Tollerwyn::Video
