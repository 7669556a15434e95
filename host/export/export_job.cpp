/*
 * Describes an export to the module and starts it. The job holds the path, range, formats and
 * sources, and fillSettings() passes them on, so video and audio have to be set before that.
 * Export then keeps the status object that report() polls.
 */
#include "host/export/export_job.h"

#include "host/output_file.h"

namespace Tollerwyn::Host {

ExportJob::ExportJob(const std::filesystem::path& path, const MediaTimeRange& wholeRange)
    : range(wholeRange), path_(toUtf8(std::filesystem::absolute(path)))
{}

void ExportJob::setVideo(const VideoExportFormat& format, IExportVideoSource& source)
{
    videoFormat = format;
    // The job itself is named as the object that answers for the format, so the values are copied
    // into it first.
    video.format = {IExportVideoFormat::iid, asUnknown()};
    video.source = {IExportVideoSource::iid, &source};
}

void ExportJob::setAudio(const AudioExportFormat& format, IExportAudioSource& source)
{
    audioFormat = format;
    audio.format = {IExportAudioFormat::iid, asUnknown()};
    audio.source = {IExportAudioSource::iid, &source};
}

bool ExportJob::fillSettings(IExportSettings* settings)
{
    // Stops at the first setting that is refused.
    return settings->setContainer(&containerId, asUnknown()) && settings->setRange(&range) &&
           settings->setVideo(&video) && settings->setAudio(&audio);
}

Export::Export(const Application& application, IUnknown* job)
    : handler_(application.start(ClassId::kVideoExportHandler))
{
    if (const auto service = adopt(handler_.as<IVideoExportHandler>()->createExportService()))
        status_ = adopt(service->createExport(job));
    // Reached with no status whether the service or the export itself could not be created.
    if (!status_)
        throw std::bad_alloc();
}

ExportReport Export::report() const
{
    ExportReport report;
    report.state = status_->getState(&report.value);
    return report;
}

} // namespace Tollerwyn::Host
