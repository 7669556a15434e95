/*
 * Chooses the framework that opens, writes, decodes or filters a given medium. Except for writers,
 * the managers let each framework probe the attributes, then ask those that accept, best score
 * first, until one makes an object. A reader must also show media info before it wins, and a
 * filter job may be split into several steps. Frameworks have to be registered before any of these
 * searches can find one.
 */
#include "engine/source/frameworks/framework_managers.h"
#include "engine/source/frameworks/media_writer.h"

#include "base/text_conversion.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "engine/source/frameworks/filter_plan.h"
#include "engine/source/frameworks/own_component.h"

#include <algorithm>
#include <map>

namespace Tollerwyn::Video {

namespace {

/// In UTF-8 and lower case; empty if the source does not tell.
std::string extensionOf(IMediaSource* source)
{
    char16_t buffer[kPathBufferUnits + 1] = {};
    const auto path = query<IHostPath>(source);
    if (!path || path->getExtension(buffer) != Result::Ok)
        return {};
    std::string extension = wideCStringToUtf8(buffer);
    // Only A to Z change, whatever the locale, so the bytes of other UTF-8 characters stay intact.
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

/// The first object that `create` makes of one of the frameworks.
template <class Frameworks, class Create>
auto firstMade(const Frameworks& frameworks, Create create) -> decltype(create(*frameworks.front()))
{
    // Later frameworks are not asked once one succeeds. An empty list is fine, as front() in the
    // return type is never evaluated. The caller has to adopt the raw pointer.
    for (const auto& framework : frameworks) {
        if (auto* made = create(*framework))
            return made;
    }
    return nullptr;
}

} // namespace

// Defined here and not in the header, so managers that call it have to be implemented here too.
template <class Kind>
std::vector<Kind*> FrameworkManager<Kind>::candidates(IMediaAttributes* input, IMediaAttributes* output) const
{
    // Equal scores keep the order of registration: 50, 60 and 50 come out as the 60, then the
    // first 50, then the second.
    std::multimap<int32_t, Kind*, std::greater<>> byScore;
    for (const IPtr<Kind>& framework : frameworks_) {
        int32_t score = 0;
        const auto probe = Tollerwyn::query<IFrameworkProbe>(framework);
        if (probe && probe->probe(context_, &score, input, output) == Result::Ok)
            byScore.emplace(score, framework.get());
    }
    // The pointers are borrowed from frameworks_, so they hold only until releaseFrameworks.
    std::vector<Kind*> ordered;
    for (const auto& [score, framework] : byScore)
        ordered.push_back(framework);
    return ordered;
}

IPtr<IMediaAttributes> readerMediaInfo(IReaderHandle* handle)
{
    const auto reader = adopt(handle ? handle->getReader() : nullptr);
    return adopt(reader ? reader->getMediaInfo() : nullptr);
}

IPtr<IReaderHandle> ReaderFrameworkManager::openReader(IMediaSource* source) const
{
    const std::string extension = extensionOf(source);
    if (extension.empty())
        return nullptr;
    const auto container = createMediaAttributes();
    MediaAttr::setVideoContainerFormat(container, extension.c_str());
    for (IReaderFramework* framework : candidates(container.get(), nullptr)) {
        // One that makes no handle has not read the file, and the next may.
        auto handle = adopt(framework->createReader(context_, source));
        // A reader without media info counts as a failure: its handle is released and the next
        // framework gets its turn.
        if (handle && readerMediaInfo(handle.get()))
            return handle;
    }
    return nullptr;
}

IPtr<IMediaWriter> WriterFrameworkManager::createWriter(const ExportSettings& settings) const
{
    return adopt(firstMade(frameworks_,
                           [&](IWriterFramework& framework) { return framework.createWriter(context_, settings); }));
}

IPtr<IVideoDecoder> VideoDecoderFrameworkManager::createDecoder(IMediaAttributes* format, IMediaAttributes* output,
                                                                StringObject* message) const
{
    const auto accepting = candidates(format, output);
    auto decoder = adopt(firstMade(accepting, [&](IVideoDecoderFramework& framework) {
        return framework.createDecoder(context_, format, output);
    }));
    // If no framework accepted, there is none to ask for a reason, and the message stays as it
    // was.
    if (decoder || accepting.empty())
        return decoder;
    // Only the framework with the best score is asked, even when several accepted and failed.
    if (const auto report = Tollerwyn::query<IDecoderFailureReport>(accepting.front())) {
        report->getMessage(message);
        report->setReported(true);
    }
    return nullptr;
}

IPtr<IVideoDecoder> VideoDecoderFrameworkManager::createBuiltInDecoder(IMediaAttributes* format,
                                                                       IMediaAttributes* output,
                                                                       StringObject* message) const
{
    // Calling an empty std::function would throw, so without a maker the answer is null.
    return makeBuiltIn_ ? makeBuiltIn_(context_, message, format, output) : nullptr;
}

IPtr<IAudioDecoder> AudioDecoderFrameworkManager::createDecoder(IMediaAttributes* input, IMediaAttributes* output) const
{
    return adopt(firstMade(candidates(input, output), [&](IAudioDecoderFramework& framework) {
        return framework.createDecoder(context_, input, output);
    }));
}

std::vector<IPtr<IImageFilter>> FilterFrameworkManager::createFilter(IMediaAttributes* source,
                                                                     IMediaAttributes* target) const
{
    const FilterPlan plan = planImageFilters(source, target);
    if (plan.filterBits == ImageFilterType::None)
        return {};
    // One filter for the whole job is preferred. Only if no framework makes it are the steps
    // looked for one by one.
    if (auto allInOne = createFilterStep(plan, plan.filterBits))
        return {allInOne};
    std::vector<IPtr<IImageFilter>> filters;
    for (const ImageFilterType type : kImageFilterTypeOrder) {
        // A row with a gap is no use, so one missing step drops the filters already made: if
        // Conversion cannot be had, the Scaling filter goes too.
        if (includes(plan.filterBits, type) && !filters.emplace_back(createFilterStep(plan, type)))
            return {};
    }
    return filters;
}

IPtr<IImageFilter> FilterFrameworkManager::createFilterStep(const FilterPlan& plan, ImageFilterType types) const
{
    const auto input = createComponentInfoAttributes(kOwnComponent);
    const auto output = createComponentInfoAttributes(kOwnComponent);
    if (makeFilterStepFormats(plan, types, input, output) != Result::Ok)
        return nullptr;
    // Probing and making get the same two sets, so a framework builds from what it accepted.
    return adopt(firstMade(candidates(input.get(), output.get()), [&](IFilterFramework& framework) {
        return framework.createFilter(context_, input.get(), output.get());
    }));
}

} // namespace Tollerwyn::Video
