/*
 * Checks the reference counted classes built with Implements and Extends: an object found through
 * one interface answers for its others as the same object, and the last reference released
 * destroys it once. Small interfaces with fixed ids form a chain and a side branch for the queries
 * to walk.
 */
#include "morvelt/implements.h"

#include <gtest/gtest.h>

namespace Tollerwyn {
namespace {

struct IFirst : IUnknown {
    static constexpr InterfaceId<IFirst> iid{"F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E"};
    static constexpr Uid secondIid{"00000001-0000-0000-0000-000000000000"};
};
struct IDerived : IFirst {
    static constexpr InterfaceId<IDerived, IFirst> iid{"00000002-0000-0000-0000-000000000000"};
};
struct IOther : IUnknown {
    static constexpr InterfaceId<IOther> iid{"00000003-0000-0000-0000-000000000000"};
};
// Has no iid of its own, so nobody can query for it, yet a class may still implement it as Plain
// does.
struct INameless : IUnknown {};
static_assert(!Queryable<INameless>);

class Plain : public Implements<INameless, IDerived> {};

class Extended final : public Extends<Plain, IOther> {
public:
    explicit Extended(int& destructions) : destructions_(destructions) {}
    ~Extended() override
    {
        // Taking and dropping a reference during destruction must not bring the count to zero a
        // second time, or the destructor would run again.
        const IPtr<Extended> lentOut(this);
        ++destructions_;
    }

private:
    int& destructions_;
};

TEST(Uid, HasTheByteOrderOfAGuid)
{
    // The first three groups are stored lowest byte first, F52B7AAE as AE 7A 2B F5, and the last
    // eight bytes as written.
    const std::array<uint8_t, 16> expected{0xAE, 0x7A, 0x2B, 0xF5, 0x72, 0xDE, 0x6D, 0x41,
                                           0x8A, 0xF1, 0x8A, 0xCE, 0x9D, 0xD7, 0xBD, 0x5E};
    EXPECT_EQ(std::to_array(IFirst::iid.bytes), expected);
}

TEST(Implements, AnswersEveryIdWithOneIdentityAndDiesOnce)
{
    int destructions = 0;
    IPtr<Extended> object = makeObject<Extended>(destructions);
    IPtr<IOther> other = query<IOther>(object);
    EXPECT_EQ(other.get(), static_cast<IOther*>(object.get()));
    EXPECT_EQ(query<IFirst>(other).get(), static_cast<IFirst*>(object.get()));
    EXPECT_EQ(query<IFirst>(other.get(), IFirst::secondIid), query<IFirst>(other));
    EXPECT_EQ(query<IUnknown>(other).get(), object->asUnknown());

    object.reset();
    EXPECT_EQ(destructions, 0);
    other.reset();
    EXPECT_EQ(destructions, 1);
}

TEST(Implements, RefusesUnknownIdsAndNullOutPointers)
{
    const IPtr<Plain> object = makeObject<Plain>();
    // Starts out non-null, so that only a write by the refused query can make it null.
    void* answer = &answer;
    EXPECT_EQ(object->queryInterface(IOther::iid, &answer), Result::NoInterface);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(object->queryInterface(IFirst::iid, nullptr), Result::InvalidArgument);
}

} // namespace
} // namespace Tollerwyn
