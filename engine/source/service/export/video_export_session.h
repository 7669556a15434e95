#pragma once

#include "engine/source/service/export/export_multiplexer.h"

namespace Tollerwyn::Video {

/// `stream` cut to `whole`, in its own scale. A stream of scale 0 becomes `whole`.
MediaTimeRange clampStreamRange(const MediaTimeRange& whole, const MediaTimeRange& stream);

/// Carries one export from the host's job to a file, and keeps the last report for the host to poll. Its lock is
/// taken after the multiplexer's.
class VideoExportSession final : public Implements<IExportSession, IExportSettings>, private IExportListener {
public:
    ~VideoExportSession() override { close(); }

    bool start(IExportJob* job) override;
    bool run() override;
    ExportState getState(uint32_t* value) override;
    void cancelExport() override;
    void close() override;

    bool setContainer(const Uid* id, IUnknown* container) override;
    bool setRange(const MediaTimeRange* range) override;
    bool setAudio(const ExportAudioBlock* audio) override;
    bool setVideo(const ExportVideoBlock* video) override;

private:
    void onStarted() override { setState(ExportState::Started); }
    void onProgress(uint32_t percent) override { setState(ExportState::Progress, percent); }
    void onFinished() override { setState(ExportState::Finished); }
    void onError(ExportError error) override;
    void setState(ExportState state, uint32_t value = 0);

    ExportSettings settings_;
    std::unique_ptr<ExportMultiplexer> exporter_;
    FLock lock_;
    ExportState state_ = ExportState::Idle;
    uint32_t value_ = 0;
};

} // namespace Tollerwyn::Video
