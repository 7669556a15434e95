/*
 * Turns a host's job into a running export. The handler makes services, a service starts a session
 * for a job, and the host gets back a status object to poll or cancel; a job that is refused gets
 * one that reports an error.
 */
#include "engine/source/service/export/video_export_handler.h"

#include "engine/source/service/export/video_export_session.h"

namespace Tollerwyn::Video {

namespace {

/// What the host gets for a job that cannot be started.
class ExportFailure final : public Implements<IExportStatus> {
public:
    // Only the code changes: the state remains Error, now with Cancelled as its value.
    void cancelExport() override { error_ = ExportError::Cancelled; }

    ExportState getState(uint32_t* value) override
    {
        if (value)
            *value = static_cast<uint32_t>(error_);
        return ExportState::Error;
    }

private:
    ExportError error_ = ExportError::NotStarted;
};

class VideoExportService final : public Implements<IVideoExportService> {
public:
    IExportStatus* createExport(IUnknown* job) override
    {
        return guarded<IExportStatus*>(nullptr, [&]() -> IExportStatus* {
            IPtr<VideoExportSession> session = makeObject<VideoExportSession>();
            // `query` gives null for a job without the interface, which `start` refuses. The host
            // then still gets a status to ask, whereas an exception gives null.
            if (!session->start(query<IExportJob>(job).get()))
                return makeObject<ExportFailure>().take();
            // A failure from here on shows in the session's state.
            session->run();
            return session.take();
        });
    }
};

class VideoExportHandler final : public Implements<IHostedComponent, IVideoExportHandler> {
public:
    Result initialize(IUnknown*) override { return Result::Ok; }
    Result terminate() override { return Result::Ok; }

    IVideoExportService* createExportService() override
    {
        return guarded<IVideoExportService*>(nullptr, [] { return makeObject<VideoExportService>().take(); });
    }
};

} // namespace

IPtr<IHostedComponent> createVideoExportHandler()
{
    return makeObject<VideoExportHandler>();
}

} // namespace Tollerwyn::Video
