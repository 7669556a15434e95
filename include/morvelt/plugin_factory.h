#pragma once

#include "morvelt/unknown.h"

// How a host gets at the module: it calls InitDll, takes the factory from GetPluginFactory, creates classes through
// it, releases them, and calls ExitDll. The three exports must not run at the same time.

namespace Tollerwyn {

/// The type of InitDll and ExitDll. Calls nest: the first starts the module, the last stops it.
using ModuleEntryFunction = bool();

struct IPluginFactory;
/// The type of GetPluginFactory, which answers the owned factory.
using GetPluginFactoryFunction = IPluginFactory*();

// In these records every text is terminated, and the rest of its field is zero.

struct FactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
static_assert(sizeof(FactoryInfo) == 452);

/// The cardinality of a class that may have any number of instances.
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;

struct ClassInfo {
    Uid classId;
    int32_t cardinality;
    char category[32];
    char name[64];
};
static_assert(sizeof(ClassInfo) == 116);

struct ClassInfoExtended : ClassInfo {
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};
static_assert(sizeof(ClassInfoExtended) == 440);

struct ClassInfoWide {
    Uid classId;
    int32_t cardinality;
    char category[32];
    char16_t name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16_t vendor[64];
    char16_t version[64];
    char16_t sdkVersion[64];
};
static_assert(sizeof(ClassInfoWide) == 696);

/// Describes and creates the module's classes.
struct IPluginFactory : IUnknown {
    static constexpr InterfaceId<IPluginFactory> iid{"7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F"};

    virtual Result getFactoryInfo(FactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    /// False, with a zeroed record, for a class that has only a UTF-16 description.
    virtual Result getClassInfo(int32_t index, ClassInfo* info) = 0;
    /// Stores the owned interface of a new object, or null with NoInterface.
    virtual Result createInstance(const Uid& classId, const Uid& interfaceId, void** object) = 0;
};

struct IPluginFactoryExtended : IPluginFactory {
    static constexpr InterfaceId<IPluginFactoryExtended, IPluginFactory> iid{"0007B650-F24B-4C0B-A464-EDB9F00B2ABB"};

    virtual Result getClassInfo2(int32_t index, ClassInfoExtended* info) = 0;
};

struct IPluginFactoryWide : IPluginFactoryExtended {
    static constexpr InterfaceId<IPluginFactoryWide, IPluginFactoryExtended> iid{
        "4555A2AB-C123-4E57-9B12-291036878931"};

    virtual Result getClassInfoUnicode(int32_t index, ClassInfoWide* info) = 0;
    /// Only passes the context to the hooks, and answers NotImplemented.
    virtual Result setHostContext(IUnknown* context) = 0;
};

/// Lets others learn of the context that the host gives the factory.
struct IFactoryContextHooks : IUnknown {
    static constexpr InterfaceId<IFactoryContextHooks> iid{"5A6AD11A-22AF-40F3-BCA1-C147506C88D9"};

    virtual void addContextHook(void (*hook)(IUnknown* context)) = 0;
};

/// A class that the host initializes before use, and terminates before its last release.
struct IHostedComponent : IUnknown {
    static constexpr InterfaceId<IHostedComponent> iid{"22888DDB-156E-45AE-8358-B34808190625"};

    /// The context answers IHostServiceLocator.
    virtual Result initialize(IUnknown* hostContext) = 0;
    virtual Result terminate() = 0;
};

/// The module's classes.
namespace ClassId {
inline constexpr Uid kVideoPlayer{"512105AD-DA79-43C7-9AAF-09378BE5FCC3"};
inline constexpr Uid kVideoFileHandler{"30DBC086-5898-4DD1-BA6B-BA13756AEADE"};
inline constexpr Uid kThumbnailCacheManager{"474B54E4-7A74-4E0F-BDA4-99F5312A56C8"};
inline constexpr Uid kThumbnailFactory{"1FD991DD-E3C9-414A-8C58-F78B3E22A176"};
inline constexpr Uid kVideoExportHandler{"064BC1D9-35CF-9A4C-B4EF-088537E2F28C"};
} // namespace ClassId

} // namespace Tollerwyn
