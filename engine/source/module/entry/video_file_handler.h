#pragma once

#include "base/object.h"
#include "morvelt/file_handler.h"
#include "morvelt/plugin_factory.h"

namespace Tollerwyn::Video {

/// The class "VideoFileHandler": tells the host what files contain, and starts and stops the media services.
class VideoFileHandler final : public Extends<FObject, IHostedComponent, IFileHandler, IFileHandlerStatus> {
public:
    Result initialize(IUnknown* hostContext) override;
    Result terminate() override;
    Result canOpen(IMediaSource* source) override;
    IFileMediaInfo* getMediaInfo(IMediaSource* source) override;
    Result getStatus() override { return Result::Ok; }

private:
    std::atomic<bool> initialized_{false};
};

} // namespace Tollerwyn::Video
