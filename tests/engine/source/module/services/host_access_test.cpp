#include "engine/source/module/services/host_access.h"

#include "morvelt/host_graphics.h"
#include "morvelt/implements.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

struct CountingHost final : Implements<IHostServiceLocator, IHostClassRegistry> {
    Result getInterface(const Uid& id, void** object) override
    {
        // Refused requests count too.
        ++requests;
        return ready ? queryInterface(id, object) : Result::NoInterface;
    }

    int32_t count(const char*) override { return 0; }
    const char* classAt(const char*, int32_t) override { return nullptr; }
    IUnknown* createInstance(const char*, const char*) override { return nullptr; }
    void releaseInstance(IUnknown*) override {}

    bool ready = false;
    int requests = 0;
};

TEST(HostAccess, KeepsWhatItHasFoundAndAsksAgainForTheRest)
{
    const auto host = makeObject<CountingHost>();
    const auto access = makeHostAccess(host->asUnknown());
    void* answer = nullptr;
    EXPECT_EQ(access->queryHostInterface(IHostClassRegistry::iid, &answer), Result::Unexpected);
    host->ready = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(queryHostClassRegistry(access.get()).get(), host.get());
    // One request was refused and one answered; the later turns of the loop used what was kept.
    EXPECT_EQ(host->requests, 2);

    // The id is judged before the null pointer, so the two ids give different errors.
    EXPECT_EQ(access->queryHostInterface(IHostServiceLocator::iid, nullptr), Result::NoInterface);
    EXPECT_EQ(access->queryHostInterface(IHostGraphics::iid, nullptr), Result::InvalidArgument);
    // Wrapping an access object returns that object, not a second layer.
    EXPECT_EQ(makeHostAccess(access.get()), access);
}

} // namespace
} // namespace Tollerwyn::Video
