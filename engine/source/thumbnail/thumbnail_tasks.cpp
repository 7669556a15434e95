/*
 * Turns a preload request into tasks that a queue can run piece by piece. The frames are split
 * into short runs, each with its own list: one task decodes into it, and the next stores from it
 * in the record or the memory cache. A record's build is started by a group ahead of all runs. A
 * prepared request already brings its group, which is passed through.
 */
#include "engine/source/thumbnail/thumbnail_tasks.h"

#include "core/source/common/media_attr.h"
#include "engine/source/playback/frame_list.h"
#include "engine/source/thumbnail/memory_cache.h"

#include <algorithm>

namespace Tollerwyn::Video::Thumbnail {

namespace {

using Run = TaskGroup<FrameList>;
using Writer = bool(const PreloadRequest& request, const FrameList& run, ITaskControl& control);

// 25 frames make runs of 10, 10 and 5.
constexpr ptrdiff_t kFramesPerRun = 10;

// Appends in list order, since a block in a record is found by its place. A failed append fails
// the task, but a stop does not; it returns before the progress call, so progress is told only for
// runs appended whole. A run is never empty, so it has a last frame.
bool writeToRecord(const PreloadRequest& request, const FrameList& run, ITaskControl& control)
{
    for (const SamplePackage& package : run.packages) {
        if (control.isStopped())
            return true;
        if (!request.cache->appendThumbnail(request.size, package.frame.get()))
            return false;
    }
    if (request.callback)
        request.callback->onProgress(*request.cache, static_cast<uint32_t>(run.packages.back().frameIndex));
    return true;
}

// These thumbnails are of use singly, so a stop keeps those already written.
bool writeToMemoryCache(const PreloadRequest& request, const FrameList& run, ITaskControl& control)
{
    for (const SamplePackage& package : run.packages) {
        if (control.isStopped())
            break;
        request.memoryCache->write(package.frame.get(), static_cast<uint32_t>(package.frameIndex), request.cache.get());
    }
    return true;
}

bool appendRuns(TaskRoot& root, const PreloadRequest& request, Writer* write)
{
    for (auto first = request.frames.begin(); first != request.frames.end();) {
        const auto end = std::ranges::next(first, kFramesPerRun, request.frames.end());
        // The exchange yields the run's start and moves first on to the next run; end is a
        // separate constant, so the order in which the arguments are evaluated does not matter.
        const auto run = makeObject<Run>(makeObject<FrameList>(std::vector(std::exchange(first, end), end)));
        const auto decode = adopt(request.accessStream->createDecodeTaskGroup(run->context(), false));
        if (!decode)
            return false;
        run->appendTask(IPtr<ITask>(decode));
        // Appended after the decode task, whose frames it reads. It holds the request by
        // reference, so the request must outlive the tasks.
        run->appendTask(
            [&request, write](FrameList& frames, ITaskControl& control) { return write(request, frames, control); });
        root.appendGroup(run);
    }
    return !request.frames.empty();
}

IPtr<ITaskGroup> makeStartGroup(IPtr<Cache> cache)
{
    const auto group = makeObject<TaskGroup<Cache>>(std::move(cache));
    // The build starts when this task runs, not when the tasks are put together.
    group->appendTask([](Cache& started, ITaskControl&) {
        started.startBuild();
        return true;
    });
    return group;
}

} // namespace

IPtr<IMediaAttributes> makeThumbnailOpenAttributes(Size size)
{
    auto attributes = createMediaAttributes();
    MediaAttr::write(attributes, MediaKey::kMediaType, "Video");
    MediaAttr::setVideoPixelFormat(attributes, kThumbnailFormat);
    MediaAttr::write(attributes, MediaKey::kImgDisplayHeight, size.height);
    MediaAttr::write(attributes, MediaKey::kImgDisplayWidth, size.width);
    return attributes;
}

IPtr<ITaskGroup> createThumbnailTaskRoot(const PreloadRequest& request)
{
    if (request.kind == PreloadRequest::Kind::Prepared)
        return request.taskGroup;
    const bool isRecord = request.kind == PreloadRequest::Kind::Record;
    const auto root = makeObject<TaskRoot>();
    if (isRecord)
        root->appendGroup(makeStartGroup(request.cache));
    return appendRuns(*root, request, isRecord ? writeToRecord : writeToMemoryCache) ? root : nullptr;
}

} // namespace Tollerwyn::Video::Thumbnail
