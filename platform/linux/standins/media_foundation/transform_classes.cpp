#include "platform/linux/standins/media_foundation/transform_classes.h"

#include "platform/linux/standins/media_foundation/attribute_store.h"

using namespace Tollerwyn::Platform;
using namespace Tollerwyn::Platform::StandIn;

namespace {

constexpr UINT32 kKindFlags = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_ASYNCMFT | MFT_ENUM_FLAG_HARDWARE;

class Activate final : public AttributeStore<IMFActivate, IMFAttributes> {
public:
    explicit Activate(const TransformClass& transformClass) : create_(transformClass.create) {}

    HRESULT ActivateObject(REFIID id, void** object) override
    {
        if (!transform_)
            transform_ = create_();
        return transform_ ? transform_->QueryInterface(id, object) : E_FAIL;
    }

private:
    std::function<ComPtr<IMFTransform>()> create_;
    ComPtr<IMFTransform> transform_;
};

struct LocalClass {
    IClassFactory* factory;
    TransformClass transformClass;
};
std::mutex localClassesMutex;
std::vector<LocalClass> localClasses;

std::vector<TransformClass> allClasses()
{
    std::vector<TransformClass> classes = videoDecoderClasses();
    classes.push_back(aacDecoderClass());
    classes.push_back(h264EncoderClass());
    const std::lock_guard lock(localClassesMutex);
    for (const LocalClass& local : localClasses)
        classes.insert(classes.begin(), local.transformClass);
    return classes;
}

UINT32 kindsOf(UINT32 flags)
{
    return flags & kKindFlags ? flags & kKindFlags : UINT32{MFT_ENUM_FLAG_SYNCMFT};
}

bool offers(std::span<const MFT_REGISTER_TYPE_INFO> types, const MFT_REGISTER_TYPE_INFO* wanted)
{
    return !wanted || std::ranges::any_of(types, [&](const MFT_REGISTER_TYPE_INFO& type) {
        return type.guidMajorType == wanted->guidMajorType && type.guidSubtype == wanted->guidSubtype;
    });
}

} // namespace

HRESULT MFStartup(ULONG version, DWORD)
{
    return version == MF_VERSION ? S_OK : MF_E_BAD_STARTUP_VERSION;
}

HRESULT MFShutdown()
{
    return S_OK;
}

HRESULT MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* input,
                  const MFT_REGISTER_TYPE_INFO* output, IMFActivate*** activates, UINT32* count)
{
    std::vector<TransformClass> classes = allClasses();
    std::erase_if(classes, [&](const TransformClass& candidate) {
        return candidate.category != category || !(candidate.kind & kindsOf(flags)) ||
               !offers(candidate.inputs, input) || !offers(candidate.outputs, output);
    });
    *count = 0;
    *activates = nullptr;
    if (classes.empty())
        return S_OK;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the pointers are what the array holds.
    *activates = static_cast<IMFActivate**>(CoTaskMemAlloc(classes.size() * sizeof(IMFActivate*)));
    if (!*activates)
        return E_OUTOFMEMORY;
    for (const TransformClass& match : classes)
        (*activates)[(*count)++] = makeComObject<Activate>(match).take();
    return S_OK;
}

HRESULT MFTRegisterLocal(IClassFactory* factory, REFGUID category, LPCWSTR, UINT32 flags, UINT32 inputCount,
                         const MFT_REGISTER_TYPE_INFO* inputs, UINT32 outputCount,
                         const MFT_REGISTER_TYPE_INFO* outputs)
{
    if (!factory)
        return E_INVALIDARG;
    const auto create = [factory = ComPtr(factory)] {
        ComPtr<IMFTransform> transform;
        factory->CreateInstance(nullptr, IID_PPV_ARGS(transform.put()));
        return transform;
    };
    const std::lock_guard lock(localClassesMutex);
    localClasses.push_back(
        {factory, {category, {inputs, inputs + inputCount}, {outputs, outputs + outputCount}, create, kindsOf(flags)}});
    return S_OK;
}

HRESULT MFTUnregisterLocal(IClassFactory* factory)
{
    const std::lock_guard lock(localClassesMutex);
    const size_t removed =
        std::erase_if(localClasses, [&](const LocalClass& local) { return !factory || local.factory == factory; });
    return removed > 0 || !factory ? S_OK : E_INVALIDARG;
}
