#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/media_services.h"
#include "engine/source/module/entry/wiring.h"
#include "engine/source/module/services/host_access.h"
#include "engine/source/playback/video_access_stream2.h"
#include "host/context.h"
#include "tests/support/decoding.h"
#include "tests/support/media_file.h"

namespace Tollerwyn::Test {

/// Runs the module's media services, under a host of their own, while it lives.
class MediaServices {
public:
    explicit MediaServices(const Host::Context::Options& options = {},
                           Video::MediaSetup setup = Video::moduleMediaSetup())
        : host_(makeObject<Host::Context>(options))
    {
        Video::startMediaServices(Video::makeHostAccess(host_->asUnknown()).get(), std::move(setup));
    }
    MediaServices(const MediaServices&) = delete;
    MediaServices& operator=(const MediaServices&) = delete;
    ~MediaServices() { Video::stopMediaServices(); }

private:
    IPtr<Host::Context> host_;
};

/// The access stream of a file's first video track. It needs the media services.
class OpenedClip {
public:
    explicit OpenedClip(const std::filesystem::path& path,
                        Video::AttributeSetRef request = Video::createMediaAttributes())
        : file_(path), stream(Video::findService<Video::ReaderFrameworkManager>()->openReader(&file_).get(), 0),
          isOpen(stream.open(request) == Result::Ok)
    {}

    IPtr<Video::IMediaSample> frame(int64_t index) { return decodeFrames(stream, {index}).at(0); }

private:
    MediaFile file_;

public:
    Video::VideoAccessStream2 stream;
    const bool isOpen;
};

} // namespace Tollerwyn::Test
