/*
 * Checks the module's counted lifetime, the parameters found through a domain context, and the
 * plug-in factory's handling of a class that cannot be created. The entry count belongs to the
 * process, so each test that enters or leaves the module brings it back to where it began.
 */
#include "engine/source/module/entry/module.h"

#include "base/object.h"
#include "engine/source/module/entry/plugin_factory.h"
#include "engine/source/module/services/service_params.h"
#include "engine/source/output/environment.h"
#include "engine/source/output/graphics_provider.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

TEST(Module, RunsFromTheFirstEntryToTheLastLeaveAndAgain)
{
    // The second run shows that the module starts afresh after a full stop.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(enterModule());
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is tested.
        const DomainContextSlot slot(moduleDomain()), copy(slot);
        // An inner pair must not end the module, as the outer entry still counts.
        EXPECT_TRUE(enterModule() && leaveModule());
        ASSERT_TRUE(copy.context());
        EXPECT_TRUE(copy.context()->getGraphicsProvider());
        EXPECT_TRUE(FObject::updateHandler());
        const auto first = ServiceParams::kTextureManager.make(slot.context(), false);
        EXPECT_TRUE(first);
        EXPECT_NE(first, ServiceParams::kTextureManager.make(slot.context(), false));

        EXPECT_TRUE(leaveModule());
        // The slots outlive the module here and must then give null, not the old context.
        EXPECT_FALSE(moduleDomain() || slot.context() || copy.source() || FObject::updateHandler());
    }
}

TEST(Module, ALeaveTooManyMustBeMadeUpFor)
{
    // The surplus leave fails but still counts: it takes the count from 0 to -1, and the next
    // entry just brings it back to 0, so there is no domain yet.
    EXPECT_FALSE(leaveModule());
    EXPECT_TRUE(enterModule());
    EXPECT_FALSE(moduleDomain());
}

TEST(Module, WithoutAGraphicsProviderTheViewParamsMakeNothing)
{
    Core::Registry domain;
    const DomainContext& context = startDomainContext(domain);
    // The context still returns a provider object, one that says it is unavailable. The parameters
    // are registered all the same, but make nothing.
    EXPECT_FALSE(context.getGraphicsProvider()->isAvailable());
    EXPECT_TRUE(context.findParam("Video::VideoViewParam") && context.findParam("Video::ViewOutputParam"));
    EXPECT_FALSE(ServiceParams::kVideoView.make(&context, {}) || ServiceParams::kViewOutput.make(&context, {}));
}

TEST(PluginFactory, CopesWithAWideClassWhoseCreationFails)
{
    const auto factory = makeObject<PluginFactory>();
    const ClassInfoWide wide{.classId = ClassId::kVideoPlayer, .name = u"Wide"};
    // A class without a creator is refused and takes no index, so the next one gets index 0.
    EXPECT_FALSE(factory->registerClassW(wide, nullptr));
    factory->registerClassW(wide, []() -> IPtr<IUnknown> { throw std::bad_alloc(); });
    // A value other than zero shows that the failed query clears the structure. The object pointer
    // below starts as non-null for the same reason.
    ClassInfo info{.cardinality = 7};
    EXPECT_EQ(factory->getClassInfo(0, &info), Result::False);
    EXPECT_EQ(info.cardinality, 0);
    void* object = &info;
    EXPECT_EQ(factory->createInstance(wide.classId, IUnknown::iid, &object), Result::NoInterface);
    EXPECT_EQ(object, nullptr);
}

} // namespace
} // namespace Tollerwyn::Video
