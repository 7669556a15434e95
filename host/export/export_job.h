#pragma once

#include "host/application.h"
#include "morvelt/export.h"

namespace Tollerwyn::Host {

/// What is to be exported, and where to. Change it only before the export begins.
class ExportJob final : public Implements<IExportJob, IExportContainer, IExportVideoFormat, IExportAudioFormat> {
public:
    ExportJob(const std::filesystem::path& path, const MediaTimeRange& wholeRange);

    /// The sources must outlive the export.
    void setVideo(const VideoExportFormat& format, IExportVideoSource& source);
    void setAudio(const AudioExportFormat& format, IExportAudioSource& source);

    bool fillSettings(IExportSettings* settings) override;
    void getPath(Text8* path) override { *path = {path_.data(), path_.size()}; }
    void getFormat(VideoExportFormat* format) override { *format = videoFormat; }
    void getFormat(AudioExportFormat* format) override { *format = audioFormat; }

    Uid containerId = IExportContainer::iid;
    MediaTimeRange range;
    ExportVideoBlock video;
    ExportAudioBlock audio;
    VideoExportFormat videoFormat;
    AudioExportFormat audioFormat;

private:
    std::string path_;
};

/// Where an export stands.
struct ExportReport {
    ExportState state = ExportState::Idle;
    /// The percentage, or the ExportError.
    uint32_t value = 0;

    bool hasEnded() const { return state == ExportState::Finished || state == ExportState::Error; }
    friend bool operator==(const ExportReport&, const ExportReport&) = default;
};

/// A job that the module carries out on its own threads. Destroying this stops them, and closes the file.
class Export {
public:
    /// The job must outlive it.
    Export(const Application& application, IUnknown* job);

    ExportReport report() const;
    IExportStatus& status() const { return *status_; }

private:
    Component handler_;
    IPtr<IExportStatus> status_;
};

} // namespace Tollerwyn::Host
