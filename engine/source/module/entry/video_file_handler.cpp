/*
 * Ties a host's file handler calls to the media services: initialize() starts them, terminate()
 * stops them, and in between a source is judged by building its media info.
 */
#include "engine/source/module/entry/video_file_handler.h"

#include "engine/source/module/entry/file_media_info.h"
#include "engine/source/module/entry/wiring.h"
#include "engine/source/module/services/host_access.h"

namespace Tollerwyn::Video {

Result VideoFileHandler::initialize(IUnknown* hostContext)
{
    return guarded(Result::Failed, [&] {
        const Result result = startMediaServices(makeHostAccess(hostContext).get(), moduleMediaSetup());
        initialized_ = true;
        return result;
    });
}

Result VideoFileHandler::terminate()
{
    // Lowered first, so that calls arriving during the stop are refused.
    initialized_ = false;
    guarded(stopMediaServices);
    return Result::Ok;
}

Result VideoFileHandler::canOpen(IMediaSource* source)
{
    // Builds the whole info and drops it.
    return initialized_ ? okIf(createFileMediaInfo(source) != nullptr) : Result::Failed;
}

IFileMediaInfo* VideoFileHandler::getMediaInfo(IMediaSource* source)
{
    return initialized_ ? createFileMediaInfo(source).take() : nullptr;
}

} // namespace Tollerwyn::Video
