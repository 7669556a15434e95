#include "base/domain.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Core {
namespace {

/// Writes its end into a journal that subscribers write into as well.
struct Thing {
    static constexpr const char* kTypeName = "Test::Thing";

    Thing(std::string& journalOfAll, std::string ownName) : journal(journalOfAll), name(std::move(ownName)) {}
    ~Thing() { journal += "~" + name + " "; }

    std::string& journal;
    std::string name;
};

class DomainTest : public testing::Test {
protected:
    DomainHandle thing(const char* name, const char* typeName = Thing::kTypeName)
    {
        return DomainHandle::owning(std::make_unique<Thing>(journal, name), typeName);
    }

    void subscribe()
    {
        domain.acquire(Thing::kTypeName, {&journal, [](void* context, void* object, bool cleared) {
                                              *static_cast<std::string*>(context) +=
                                                  object    ? static_cast<Thing*>(object)->name + " "
                                                  : cleared ? "cleared "
                                                            : "removed ";
                                          }});
    }

    std::string journal;
    Domain domain;
    Domain::Completion completion;
};

TEST_F(DomainTest, TellsSubscribersOfEachChangeAndReleasesEachObjectOnce)
{
    subscribe();
    domain.setInitializer([&](EntryMap& entries, Domain::Completion&) {
        entries.setEntry(thing("a"));
        return true;
    });
    ASSERT_TRUE(domain.start(completion));
    EntryMap& entries = domain.getEntryMap();
    entries.setEntry(thing("b"));
    EXPECT_EQ(domain.lookup<Thing>()->name, "b");
    entries.removeEntry(Thing::kTypeName);
    entries.removeEntry(Thing::kTypeName);
    entries.setEntry(thing("c"));
    EXPECT_TRUE(domain.stop());
    EXPECT_FALSE(domain.stop());
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_EQ(journal, "a ~a b ~b removed c ~c cleared ");
}

TEST_F(DomainTest, OneUnsubscribeEndsAllSubscriptionsOfAContext)
{
    subscribe();
    subscribe();
    domain.getEntryMap().setEntry(thing("a"));
    domain.unsubscribe(Thing::kTypeName, &journal);
    domain.getEntryMap().clear();
    EXPECT_EQ(journal, "a a ~a ");
}

TEST_F(DomainTest, ParamsMakeObjectsThatOnlyTheRightTypeCanTake)
{
    domain.getEntryMap().addParam("Param", [&](void* type) { return thing("made", static_cast<const char*>(type)); });
    char right[] = "Test::Thing", wrong[] = "Test::Thing2";
    EXPECT_FALSE(domain.make({"Param", wrong}).take<Thing>());
    EXPECT_EQ(journal, "~made ");
    const auto taken = domain.make({"Param", right}).take<Thing>();
    EXPECT_TRUE(taken);
    EXPECT_EQ(journal, "~made ");
    EXPECT_FALSE(domain.lookup<Thing>());
    domain.getEntryMap().removeParam("Param");
    EXPECT_FALSE(domain.make({"Param", right}).entry().object);
}

TEST_F(DomainTest, StartsEvenWithoutAnInitializerAndPublishesItsEnvironment)
{
    int environment = 0;
    EXPECT_FALSE(domain.start(completion, {"Core::INoEnvironment", &environment}));
    EXPECT_TRUE(domain.isStarted());
    EXPECT_EQ(domain.getEnvironment(), &environment);
    domain.start(completion);
    EXPECT_EQ(domain.getEnvironment(), nullptr);
}

} // namespace
} // namespace Tollerwyn::Core
