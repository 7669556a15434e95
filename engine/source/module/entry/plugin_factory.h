#pragma once

#include "morvelt/implements.h"
#include "morvelt/plugin_factory.h"

#include <functional>
#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// A table of classes. Once it is filled, any thread may read it and create instances.
class PluginFactory final : public Implements<IPluginFactoryWide, IFactoryContextHooks> {
public:
    /// Answers a new object, or null.
    using Creator = std::function<IPtr<IUnknown>()>;

    ~PluginFactory() override;

    /// The factory that is alive, or else a new one that `describe` fills.
    static IPtr<PluginFactory> shared(void (*describe)(PluginFactory& factory));

    void setFactoryInfo(const FactoryInfo& info) { info_ = info; }
    /// Each answers false without a creator.
    bool registerClass(const ClassInfo& info, Creator create) { return registerClass2({info}, std::move(create)); }
    bool registerClass2(const ClassInfoExtended& info, Creator create);
    bool registerClassW(const ClassInfoWide& info, Creator create);

    Result getFactoryInfo(FactoryInfo* info) override;
    int32_t countClasses() override { return static_cast<int32_t>(classes_.size()); }
    Result getClassInfo(int32_t index, ClassInfo* info) override;
    Result createInstance(const Uid& classId, const Uid& interfaceId, void** object) override;
    Result getClassInfo2(int32_t index, ClassInfoExtended* info) override;
    Result getClassInfoUnicode(int32_t index, ClassInfoWide* info) override;
    Result setHostContext(IUnknown* context) override;
    void addContextHook(void (*hook)(IUnknown* context)) override;

private:
    struct Class {
        ClassInfoWide wide;
        std::optional<ClassInfoExtended> narrow;
        Creator create;
    };

    const Class* classAt(int32_t index) const;
    template <class Info>
    Result getNarrowInfo(int32_t index, Info* info) const;

    FactoryInfo info_{};
    std::vector<Class> classes_;
    std::vector<void (*)(IUnknown*)> hooks_;
};

} // namespace Tollerwyn::Video
