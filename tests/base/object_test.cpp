#include "base/fuid.h"
#include "base/listener_list.h"
#include "base/module_initializers.h"
#include "base/singleton.h"
#include "base/system_info.h"
#include "base/text_hash.h"
#include "base/update_handler.h"
#include "base/weak_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace Tollerwyn {
namespace {

using Messages = std::vector<int32_t>;

struct Probe final : Named<Probe> {
    static constexpr const char* kClassName = "Probe";

    void update(IUnknown*, int32_t message) override
    {
        told.push_back(message);
        if (onUpdate)
            onUpdate();
    }
    void updateDone(int32_t message) override { done.push_back(message); }

    Messages told;
    Messages done;
    std::function<void()> onUpdate;
};

TEST(FUID, WordsAndTextsAllNameTheSameBytes)
{
    const FUID id(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);
    const std::array<uint8_t, 16> bytes{0xAE, 0x7A, 0x2B, 0xF5, 0x72, 0xDE, 0x6D, 0x41,
                                        0x8A, 0xF1, 0x8A, 0xCE, 0x9D, 0xD7, 0xBD, 0x5E};
    EXPECT_EQ(std::to_array(id.bytes), bytes);
    EXPECT_EQ(id.getLong2(), 0xDE72416D);

    char text[100];
    FUID plain, registry;
    id.toString(text);
    EXPECT_STREQ(text, "F52B7AAEDE72416D8AF18ACE9DD7BD5E");
    EXPECT_TRUE(plain.fromString(text));
    EXPECT_FALSE(plain.fromString(text + 1));
    id.toRegistryString(text);
    EXPECT_STREQ(text, "{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}");
    EXPECT_TRUE(registry.fromRegistryString(text));
    EXPECT_FALSE(registry.fromRegistryString(text + 1));
    EXPECT_EQ(std::to_array(plain.bytes), bytes);
    EXPECT_EQ(std::to_array(registry.bytes), bytes);

    id.print(FUID::PrintStyle{5}, text, sizeof text);
    EXPECT_STREQ(text, "DECLARE_CLASS_IID (Interface, 0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)");
    id.print(FUID::PrintStyle::Constructor, text, 9);
    EXPECT_STREQ(text, "FUID (0x");

    EXPECT_FALSE(FUID().isValid());
    ASSERT_TRUE(plain.generate() && registry.generate());
    EXPECT_NE(plain, registry);
}

TEST(FObject, KnowsItsClassAndIsFoundBehindAnyInterface)
{
    const auto handler = makeObject<UpdateHandler>();
    EXPECT_TRUE(handler->isA("UpdateHandler"));
    EXPECT_FALSE(handler->isA("FObject"));
    EXPECT_TRUE(handler->isTypeOf("FObject", true));
    EXPECT_FALSE(handler->isTypeOf(nullptr, true));
    EXPECT_EQ(FObject::from(query<IDeferredUpdates>(handler).get()).get(), handler.get());
    EXPECT_EQ(handler->queryInterface(IChangeListener::iid, nullptr), Result::InvalidArgument);
}

TEST(UpdateHandler, IsInstalledAgainAfterAStop)
{
    const auto object = makeObject<Probe>(), listener = makeObject<Probe>();
    UpdateHandler::install();
    object->addDependent(listener.get());
    FObject::setUpdateHandler(nullptr);
    object->changed(5);
    UpdateHandler::install();
    object->changed(6);
    object->changed(kDestroyedMessage);
    object->removeDependent(listener.get());
    FObject::setUpdateHandler(nullptr);
    EXPECT_EQ(listener->told, (Messages{6, kDestroyedMessage}));
    EXPECT_EQ(object->done, (Messages{5, 6}));
}

class ChangeNotification : public testing::Test {
protected:
    IPtr<UpdateHandler> handler = makeObject<UpdateHandler>();
    IPtr<Probe> object = makeObject<Probe>(), first = makeObject<Probe>(), second = makeObject<Probe>();
};

TEST_F(ChangeNotification, AListenerRemovedDuringADeliveryIsNotCalled)
{
    for (Probe* listener : {first.get(), second.get(), first.get()})
        handler->addDependent(object.get(), listener);
    first->onUpdate = [&] { handler->removeDependent(nullptr, second.get()); };
    EXPECT_EQ(handler->triggerUpdates(object.get(), 7), Result::Ok);
    handler->removeDependent(object.get(), first.get());
    EXPECT_EQ(handler->triggerUpdates(object.get(), 8), Result::False);
    EXPECT_EQ(first->told, (Messages{7, 7}));
    EXPECT_TRUE(second->told.empty());
}

TEST_F(ChangeNotification, DeferredChangesAreMergedAndWaitForARunningDelivery)
{
    handler->deferUpdates(object.get(), 1);
    EXPECT_EQ(object->done, Messages{1}) << "nobody listens yet";
    handler->addDependent(object.get(), first.get());
    for (const int32_t message : {3, 4, 3})
        handler->deferUpdates(object.get(), message);

    first->onUpdate = [&] { handler->triggerDeferedUpdates(nullptr); };
    handler->triggerUpdates(object.get(), 9);
    EXPECT_EQ(first->told, Messages{9});
    handler->triggerDeferedUpdates(object.get());
    EXPECT_EQ(first->told, (Messages{9, 3, 4}));

    handler->deferUpdates(object.get(), 5);
    handler->removeDependent(object.get(), first.get());
    handler->addDependent(object.get(), second.get());
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(second->told.empty()) << "the queue goes with the last listener";
}

TEST_F(ChangeNotification, DeliveriesOnSeveralThreadsKeepApart)
{
    const auto work = [this] {
        const auto own = makeObject<Probe>(), listener = makeObject<Probe>();
        for (int i = 0; i < 500; ++i) {
            handler->addDependent(own.get(), listener.get());
            handler->triggerUpdates(own.get(), 0);
            handler->removeDependent(nullptr, listener.get());
        }
        EXPECT_EQ(listener->told.size(), 500u);
    };
    const std::jthread threads[] = {std::jthread(work), std::jthread(work), std::jthread(work)};
}

TEST(Singleton, IsMadeOnceAndOnlyOnRequest)
{
    EXPECT_EQ(Singleton::instance<Probe>(false), nullptr);
    Probe* fromThread = nullptr;
    std::jthread other([&] { fromThread = Singleton::instance<Probe>(); });
    Probe* fromHere = Singleton::instance<Probe>();
    other.join();
    EXPECT_NE(fromHere, nullptr);
    EXPECT_EQ(fromHere, fromThread);
}

std::string ran;
template <char Name, bool Answer = true>
bool note()
{
    ran += Name;
    return Answer;
}

TEST(ModuleInitializers, RunByPriorityUpToTheMaximumAndStopAtAFailure)
{
    using namespace ModuleInitializers;
    for (const ModuleInitializer& record : {ModuleInitializer{nullptr, 2, note<'c', false>},
                                            {nullptr, 1, note<'a'>},
                                            {&ran, 1, note<'x'>},
                                            {nullptr, 1, note<'b'>},
                                            {nullptr, 3, note<'y'>}})
        addInitializer(record);
    addTerminator({nullptr, 0, note<'d', false>});
    addTerminator({nullptr, 0, note<'e'>});
    setFilter([](const ModuleInitializer& record) { return record.tag == nullptr; });
    EXPECT_TRUE(runInit(1));
    EXPECT_EQ(ran, "ab");
    EXPECT_FALSE(runInit(9));
    EXPECT_TRUE(runInit(9) && runExit() && runExit());
    EXPECT_EQ(ran, "abcde");
}

TEST(WeakRef, EmptiesWhenItsObjectEndsAndLeavesNoEntry)
{
    int object = 0;
    {
        const WeakRef first(&object), second(&object);
        EXPECT_EQ(second.get(), &object);
        WeakRegistry::objectDied(&object);
        const WeakRef successor(&object);
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(second.get(), nullptr);
        EXPECT_EQ(successor.get(), &object);
        EXPECT_TRUE(WeakRegistry::isAlive(&object));
    }
    EXPECT_FALSE(WeakRegistry::isAlive(&object));
}

TEST(ListenerList, MayChangeWhileItIsWalked)
{
    struct Recording : ListenerList<char> {
        void onRemove(char* listener) override { removed += *listener; }
        std::string removed;
    } list;
    char a = 'a', b = 'b', c = 'c', d = 'd';
    for (char* listener : {&a, &b, &c})
        list.addListener(listener);
    EXPECT_FALSE(list.addListener(&a));

    std::string called;
    const auto call = [&](char& listener) { called += listener; };
    list.dispatch([&](char& listener) {
        call(listener);
        if (listener != 'a')
            return;
        EXPECT_TRUE(list.removeListener(&b) && !list.contains(&b) && list.addListener(&d));
        EXPECT_EQ(list.dispatch(call), DispatchResult::Refused);
        list.setAllowNested(true);
        list.dispatch(call);
        EXPECT_EQ(list.removed, "") << "not before the outer walk ends";
    });
    EXPECT_EQ(called, "aacdc");
    EXPECT_EQ(list.removed, "b");
    EXPECT_EQ(list.dispatch([](char& listener) { return listener != 'c'; }), DispatchResult::Stopped);
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.removed, "bacd");
}

TEST(SystemInfo, DescribesThisMachine)
{
    const SystemInfo& info = SystemInfo::get();
    EXPECT_FALSE(info.computerName.empty());
    EXPECT_GE(info.version.major, 6u);
    EXPECT_NE(info.windowsName, "Windows");
    const ProcessorInfo processors;
    uint32_t available = 0;
    for (int32_t i = -1; i < 100; ++i)
        available += processors.isAvailable(i);
    EXPECT_GE(available, 1u);
    EXPECT_EQ(available, processors.availableCount);
}

static_assert(hashText("ab", 1000) == (97 * 64 + 98) % 1000 && hashText(u"\xE4", 1000) == 0xE4);
static_assert(hashText("\xE4", 1000) == 0xFFFFFFE4 % 1000, "bytes are signed");

} // namespace
} // namespace Tollerwyn
