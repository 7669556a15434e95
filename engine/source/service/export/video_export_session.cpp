/*
 * Carries one export from the host's job to a status the host can poll. `start` lets the job fill
 * in the settings through the setters, checks them, limits the stream ranges and readies a
 * multiplexer; `run` then subscribes and launches it. Reports can arrive on the writer's thread,
 * and an error is kept as a state and a value under a lock.
 */
#include "engine/source/service/export/video_export_session.h"

#include "base/log.h"

namespace Tollerwyn::Video {

namespace {

template <class Format, class Source, class Block>
bool isValidIfSet(const Block& block)
{
    // An unset block passes, and start may equal end. A scale of 0 is not refused here, as
    // `clampStreamRange` then takes the whole range.
    return !block.isSet() || (block.format.id == Format::iid && block.format.object && block.source.id == Source::iid &&
                              block.source.object && block.range.start <= block.range.end);
}

bool isValid(const ExportSettings& settings)
{
    return settings.container.id == IExportContainer::iid && settings.range.start <= settings.range.end &&
           settings.range.scale != 0 && (settings.audio.isSet() || settings.video.isSet()) &&
           isValidIfSet<IExportAudioFormat, IExportAudioSource>(settings.audio) &&
           isValidIfSet<IExportVideoFormat, IExportVideoSource>(settings.video);
}

template <class Record>
bool copyIfGiven(const Record* from, Record& to)
{
    if (from)
        to = *from;
    return from != nullptr;
}

/// Unlike std::clamp it takes bounds in either order, as a negative scale gives them.
int64_t limit(int64_t value, int64_t low, int64_t high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

MediaTimeRange clampStreamRange(const MediaTimeRange& whole, const MediaTimeRange& stream)
{
    if (stream.scale == 0)
        return whole;
    const auto clamp = [&](int64_t time) {
        // For a whole of 100 to 500, a stream of 50 to 300 becomes 100 to 300, and one of 600 to
        // 700 becomes 500 to 500, which is empty. Equal scales need no conversion and so no
        // rounding.
        if (stream.scale == whole.scale)
            return limit(time, whole.start, whole.end);
        return fromWriterUnits(limit(toWriterUnits(time, stream.scale), toWriterUnits(whole.start, whole.scale),
                                     toWriterUnits(whole.end, whole.scale)),
                               stream.scale);
    };
    return {clamp(stream.start), clamp(stream.end), stream.scale};
}

bool VideoExportSession::start(IExportJob* job)
{
    return guarded(false, [&] {
        // The job calls the setters during `fillSettings`, so the settings can be checked only
        // after it.
        if (!job || !job->fillSettings(this) || !isValid(settings_))
            return false;
        settings_.audio.range = clampStreamRange(settings_.range, settings_.audio.range);
        settings_.video.range = clampStreamRange(settings_.range, settings_.video.range);

        exporter_.reset();
        auto exporter = std::make_unique<ExportMultiplexer>();
        // Kept only when ready: a null `exporter_` makes `run` and `close` do nothing.
        if (exporter->init(settings_))
            exporter_ = std::move(exporter);
        return exporter_ != nullptr;
    });
}

bool VideoExportSession::run()
{
    if (!exporter_)
        return false;
    try {
        // Subscribed before the start, or the first report would be missed.
        exporter_->addListener(this);
        return exporter_->start();
    } catch (...) {
        onError(ExportError::WriteFailed);
        return false;
    }
}

ExportState VideoExportSession::getState(uint32_t* value)
{
    const FGuard guard(lock_);
    // In other states the caller's value stays as it was.
    if (value && (state_ == ExportState::Progress || state_ == ExportState::Error))
        *value = value_;
    return state_;
}

void VideoExportSession::cancelExport()
{
    MORVELT_LOG(LogLevel::Info, "VideoExport Canceled: State.state (%d)", static_cast<int>(getState(nullptr)));
    close();
}

void VideoExportSession::close()
{
    if (!exporter_)
        return;
    // In this order, so that the writer's report of the stop still arrives.
    exporter_->stop();
    exporter_->removeListener(this);
}

bool VideoExportSession::setContainer(const Uid* id, IUnknown* container)
{
    settings_.container.object = container;
    return copyIfGiven(id, settings_.container.id);
}

bool VideoExportSession::setRange(const MediaTimeRange* range)
{
    return copyIfGiven(range, settings_.range);
}

bool VideoExportSession::setAudio(const ExportAudioBlock* audio)
{
    return copyIfGiven(audio, settings_.audio);
}

bool VideoExportSession::setVideo(const ExportVideoBlock* video)
{
    return copyIfGiven(video, settings_.video);
}

void VideoExportSession::onError(ExportError error)
{
    setState(ExportState::Error, static_cast<uint32_t>(error));
    MORVELT_LOG(LogLevel::Info, "VideoExport Error: %d", static_cast<int>(error));
}

void VideoExportSession::setState(ExportState state, uint32_t value)
{
    // One lock for both, so `getState` never pairs a new state with an old value. Reports come in
    // with the multiplexer's lock held, so do not call the multiplexer while holding this one.
    const FGuard guard(lock_);
    state_ = state;
    value_ = value;
}

} // namespace Tollerwyn::Video
