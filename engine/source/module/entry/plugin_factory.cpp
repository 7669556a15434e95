/*
 * Keeps a table of classes with their creators and answers the host about them by index or class
 * id. Registration in any form ends in one append, which holds the wide description and, if given,
 * the narrow one. One factory is shared through a plain pointer, guarded by a lock that does not
 * cover the table.
 */
#include "engine/source/module/entry/plugin_factory.h"

#include "base/lock.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

// The last release may come from any thread, also while the host asks for the factory again.
FLock sharedLock;
PluginFactory* sharedFactory = nullptr;

/// Into a zeroed field, cut to leave its terminator.
template <class Char, size_t Size>
void copyText(Char (&to)[Size], const char (&from)[Size])
{
    // Of a full field of 4, three characters are copied and the last stays zero. Going through
    // uint8_t keeps the byte 0xE9 at 0x00E9 in a 16-bit character, where a signed char would
    // become 0xFFE9.
    for (size_t i = 0; i + 1 < Size && from[i]; ++i)
        to[i] = static_cast<Char>(static_cast<uint8_t>(from[i]));
}

ClassInfoWide widen(const ClassInfoExtended& info)
{
    ClassInfoWide wide{.classId = info.classId, .cardinality = info.cardinality, .classFlags = info.classFlags};
    copyText(wide.category, info.category);
    copyText(wide.name, info.name);
    copyText(wide.subCategories, info.subCategories);
    copyText(wide.vendor, info.vendor);
    copyText(wide.version, info.version);
    copyText(wide.sdkVersion, info.sdkVersion);
    return wide;
}

} // namespace

PluginFactory::~PluginFactory()
{
    const FGuard guard(sharedLock);
    // By now shared() may have stored a successor, which must not be cleared.
    if (sharedFactory == this)
        sharedFactory = nullptr;
}

IPtr<PluginFactory> PluginFactory::shared(void (*describe)(PluginFactory& factory))
{
    const FGuard guard(sharedLock);
    // The pointer holds no reference, so it may name a factory whose last one has gone and whose
    // destructor waits for the lock. The attempt then fails and a new factory is made.
    if (sharedFactory && sharedFactory->tryAddRef())
        return adopt(sharedFactory);
    auto factory = makeObject<PluginFactory>();
    // Filled under the lock, before the pointer is stored, so no other caller of shared() gets a
    // half-filled table.
    describe(*factory);
    sharedFactory = factory.get();
    return factory;
}

bool PluginFactory::registerClass2(const ClassInfoExtended& info, Creator create)
{
    if (!registerClassW(widen(info), std::move(create)))
        return false;
    classes_.back().narrow = info;
    return true;
}

bool PluginFactory::registerClassW(const ClassInfoWide& info, Creator create)
{
    if (!create)
        return false;
    classes_.push_back({info, std::nullopt, std::move(create)});
    return true;
}

const PluginFactory::Class* PluginFactory::classAt(int32_t index) const
{
    // Registration may move the entries, so the pointer is for immediate use.
    return index >= 0 && index < std::ssize(classes_) ? &classes_[static_cast<size_t>(index)] : nullptr;
}

template <class Info>
Result PluginFactory::getNarrowInfo(int32_t index, Info* info) const
{
    const Class* found = classAt(index);
    if (!found || !info)
        return Result::InvalidArgument;
    *info = found->narrow.value_or(ClassInfoExtended{});
    // A class entered only in wide form leaves a default description in the output and does not
    // answer Ok.
    return okIf(found->narrow.has_value());
}

Result PluginFactory::getFactoryInfo(FactoryInfo* info)
{
    if (info)
        *info = info_;
    return Result::Ok;
}

Result PluginFactory::getClassInfo(int32_t index, ClassInfo* info)
{
    return getNarrowInfo(index, info);
}

Result PluginFactory::getClassInfo2(int32_t index, ClassInfoExtended* info)
{
    return getNarrowInfo(index, info);
}

Result PluginFactory::getClassInfoUnicode(int32_t index, ClassInfoWide* info)
{
    const Class* found = classAt(index);
    if (!found || !info)
        return Result::InvalidArgument;
    *info = found->wide;
    return Result::Ok;
}

Result PluginFactory::createInstance(const Uid& classId, const Uid& interfaceId, void** object)
{
    if (!object)
        return Result::InvalidArgument;
    // Of two entries with the same id, the earlier one is used.
    const auto found = std::ranges::find(classes_, classId, [](const Class& entry) { return entry.wide.classId; });
    const auto made = found == classes_.end() ? nullptr : guarded(IPtr<IUnknown>(), found->create);
    *object = query<IUnknown>(made.get(), interfaceId).take();
    return *object ? Result::Ok : Result::NoInterface;
}

Result PluginFactory::setHostContext(IUnknown* context)
{
    for (const auto hook : hooks_)
        hook(context);
    return Result::NotImplemented;
}

void PluginFactory::addContextHook(void (*hook)(IUnknown* context))
{
    // Nulls are dropped here, so setHostContext() can call its hooks unchecked.
    if (hook)
        guarded([&] { hooks_.push_back(hook); });
}

} // namespace Tollerwyn::Video
