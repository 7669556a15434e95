/*
 * Opens media files through the host's reader plug-ins. A probe succeeds if there is a plug-in and
 * the input's container name equals a file extension that the plug-ins declare. Creating a reader
 * only puts the plug-ins and the source into a handle; the handle's getReader then finds a plug-in
 * that accepts the path and has openPluginReader open the file. The plug-in list and the extension
 * list are kept in the framework object once they are filled, each behind a mutex of its own.
 */
#include "engine/source/frameworks/plugin/plugin_reader_framework.h"

#include "base/path_text.h"
#include "base/string_view.h"
#include "base/text_conversion.h"
#include "engine/source/frameworks/framework.h"
#include "engine/source/frameworks/plugin/plugin_class_list.h"
#include "engine/source/frameworks/plugin/plugin_parameters.h"
#include "engine/source/frameworks/plugin/plugin_reader_object.h"
#include "engine/source/module/services/lazy_objects.h"

#include <algorithm>

namespace Tollerwyn::Video {
namespace {

using Plugins = std::vector<IPtr<IAVReaderPlugin>>;

// Copies the text that a plug-in hands over, so the span need only be valid during the call. Null
// data is accepted with a length of zero and gives an empty text. Running out of memory comes back
// as a result, so that no exception passes into the plug-in.
struct PluginTextReceiver final : Implements<ITextReceiver> {
    std::string text;

    Result setText(const TextSpan* span) override
    {
        if (!span || (!span->data && span->length > 0))
            return Result::InvalidArgument;
        return guarded(Result::OutOfMemory, [&] {
            text = std::string_view(span->data, span->length);
            return Result::Ok;
        });
    }
};

std::vector<std::string> declaredExtensions(const Plugins& plugins)
{
    std::vector<std::string> extensions;
    const auto name = makeObject<PluginTextReceiver>();
    // Its text is moved out and emptied after each file type, so a type that sets no extension
    // adds an empty entry instead of repeating the one before.
    const auto extension = makeObject<PluginTextReceiver>();
    const auto description = makeObject<PluginTextReceiver>();
    uint32_t flags = 0;
    for (const auto& plugin : plugins) {
        // The plug-in does not tell how many types it has; it is asked until it answers something
        // other than Ok. One with three types is thus asked four times.
        for (uint32_t i = 0;
             plugin->getFileType(i, &flags, name.get(), extension.get(), description.get()) == Result::Ok; ++i)
            extensions.push_back(std::exchange(extension->text, {}));
    }
    return extensions;
}

// The span only borrows the text, so the string behind it must outlive it. That is why openReader
// keeps both the path and its slashed copy as locals until the file is open.
TextSpan spanOf(std::string_view text)
{
    return {text.empty() ? nullptr : text.data(), text.size()};
}

class PluginReaderFramework final : public Implements<IReaderFramework, IFrameworkProbe> {
public:
    Result probe(IUnknown* context, int32_t* score, IMediaAttributes* input, IMediaAttributes* /*output*/) override
    {
        const Plugins plugins = classes_.plugins(context);
        if (plugins.empty())
            return Result::False;
        // This comes after the check for plug-ins, so a host without any gets False even where the
        // container is missing.
        const char* container = MediaAttr::getVideoContainerFormat(input).value_or(nullptr);
        if (!container || !*container)
            return Result::InvalidArgument;
        if (!isDeclared(plugins, container))
            return Result::False;
        *score = ProbeScore::kHostPlugIn;
        return Result::Ok;
    }

    IReaderHandle* createReader(IUnknown* context, IMediaSource* source) override;

    /// Only the first plug-in that accepts the file is tried.
    IPtr<IMediaReader> openReader(const Plugins& plugins, IMediaSource& source) const
    {
        char16_t buffer[kPathBufferUnits + 1]{};
        // A source that cannot give a path does not end the call; the plug-ins are then asked
        // about an empty one.
        const std::string path = source.getPath(buffer) == Result::Ok ? wideCStringToUtf8(buffer) : std::string();
        // The copy serves only to find the extension. The plug-in is given the path with its
        // slashes as they were.
        const std::string portablePath = copyWithForwardSlashes(path);
        const TextSpan pathSpan = spanOf(path);
        const TextSpan extension = spanOf(pathExtensionWithoutDot(portablePath));
        const auto plugin = std::ranges::find_if(
            plugins, [&](const auto& candidate) { return candidate->accepts(&pathSpan, &extension) == Result::Ok; });
        IPtr<IHostAVReader> reader;
        if (plugin == plugins.end() || (*plugin)->createReader(reader.put()) != Result::Ok || !reader)
            return nullptr;
        return openPluginReader(std::move(reader), *parameters_, pathSpan, source);
    }

private:
    // Compares the whole name without regard to case: "MOV" matches a declared "mov", but "mov2"
    // does not. As long as the list is empty, each call asks the plug-ins again.
    bool isDeclared(const Plugins& plugins, const StringView& container)
    {
        std::lock_guard lock(mutex_);
        if (extensions_.empty())
            extensions_ = declaredExtensions(plugins);
        return std::ranges::any_of(extensions_, [&](const std::string& extension) {
            return container.compare(extension.c_str(), StringView::kAll, CompareMode::CaseInsensitive) == 0;
        });
    }

    PluginClassList<IAVReaderPlugin> classes_;
    const IPtr<IPluginParameterFactory> parameters_ = makeObject<PluginParameterFactory>();
    std::mutex mutex_;
    std::vector<std::string> extensions_;
};

/// The reader manager asks for the reader before it passes the handle on; from then on the handle does not change.
class PluginReaderHandle final : public Implements<IReaderHandle> {
public:
    PluginReaderHandle(PluginReaderFramework* framework, Plugins plugins, IMediaSource* source)
        : framework_(framework), plugins_(std::move(plugins)), source_(source)
    {}

    IMediaReader* getReader() override
    {
        // A failed attempt leaves reader_ null and is not remembered, so the next call tries to
        // open the file again.
        if (!reader_)
            guarded([&] { reader_ = framework_->openReader(plugins_, *source_); });
        return retained(reader_);
    }

private:
    /// Keeps the plug-ins from going back to the registry while one of their readers is open.
    const IPtr<PluginReaderFramework> framework_;
    const Plugins plugins_;
    const IPtr<IMediaSource> source_;
    IPtr<IMediaReader> reader_;
};

// Does not touch the file, so a handle is no sign that a plug-in can read it; that shows only in
// getReader. The body stands here because it needs the complete PluginReaderHandle.
IReaderHandle* PluginReaderFramework::createReader(IUnknown* context, IMediaSource* source)
{
    Plugins plugins = classes_.plugins(context);
    return source && !plugins.empty() ? makeObject<PluginReaderHandle>(this, std::move(plugins), source).take()
                                      : nullptr;
}

} // namespace

IPtr<IFrameworkFactory> createPluginReaderFrameworkFactory()
{
    return createFrameworkFactory({lazyObject<IReaderFramework, PluginReaderFramework>()});
}

} // namespace Tollerwyn::Video
