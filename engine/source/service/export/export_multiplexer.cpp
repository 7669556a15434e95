/*
 * Runs an export's writer on a worker thread and passes its reports to listeners. `init` wraps
 * each source that is set in an input and registers it with the writer, `start` prepares the
 * inputs and launches the session, and `stop` joins the thread before finishing them. Reports can
 * come from the worker, so the listener list has a lock.
 */
#include "engine/source/service/export/export_multiplexer.h"

#include "engine/source/frameworks/framework_managers.h"

namespace Tollerwyn::Video {

using namespace Base::Thread;

template <class Input, class Block, class Info, class WriterInput>
bool ExportMultiplexer::addInput(const Block& block, const Info& stream,
                                 bool (IMediaWriter::*setSource)(int32_t, WriterInput*))
{
    auto source = query<typename Input::Source>(block.source.object);
    if (!source)
        return false;
    const IPtr<Input> input = makeObject<Input>(std::move(source), block.range, stream);
    if (!(*writer_.*setSource)(stream.index, input.get()))
        return false;
    inputs_.emplace_back(input);
    return true;
}

bool ExportMultiplexer::init(const ExportSettings& settings)
{
    inputs_.clear();
    writer_.reset();
    if (const auto* writers = findService<WriterFrameworkManager>())
        writer_ = writers->createWriter(settings);
    if (!writer_)
        return false;
    if (const ExportVideoBlock& video = settings.video;
        video.isSet() &&
        !addInput<VideoExportStreamInput>(video, writer_->addVideoStream(video), &IMediaWriter::setVideoSource))
        return false;
    const ExportAudioBlock& audio = settings.audio;
    // Absent audio counts as success; if the video is absent too, `start` refuses for want of
    // inputs.
    return !audio.isSet() ||
           addInput<AudioExportStreamInput>(audio, writer_->addAudioStream(audio), &IMediaWriter::setAudioSource);
}

bool ExportMultiplexer::start()
{
    if (thread_ || inputs_.empty())
        return false;
    onStarted();
    writer_->setListener(this);
    const IPtr<IMediaWriterSession> session = adopt(writer_->createSession());
    if (!session)
        return false;
    for (const auto& input : inputs_)
        input->prepare();

    // The copied `session` stays alive while the thread needs it. `this` is a plain pointer, so
    // the thread must be joined before the object goes.
    thread_ = ThreadFactory::createThread("Video Export Multiplexer", [this, session] {
        session->run(stop_);
        writer_->setListener(nullptr);
    });
    if (!thread_) {
        onError(ExportError::WriteFailed);
        return false;
    }
    thread_->setPriority(PriorityLevel::Normal);
    thread_->start();
    return true;
}

void ExportMultiplexer::stop()
{
    // Set before the join, which would otherwise last until the writer ends by itself.
    stop_ = true;
    if (thread_)
        thread_->join();
    thread_.reset();
    // Emptying the list first makes a second `stop` finish nothing. Each call is guarded, so one
    // that throws does not keep the others from finishing.
    for (const auto& input : std::exchange(inputs_, {}))
        guarded([&] { input->finish(); });
}

void ExportMultiplexer::addListener(IExportListener* listener)
{
    const FGuard guard(lock_);
    listeners_.addListener(listener);
}

void ExportMultiplexer::removeListener(IExportListener* listener)
{
    const FGuard guard(lock_);
    listeners_.removeListener(listener);
}

template <class... Values>
void ExportMultiplexer::forwardToListeners(void (IExportListener::*report)(Values...), Values... values)
{
    // Dispatch keeps the lock, so `removeListener` on another thread returns only after a running
    // report has ended.
    const FGuard guard(lock_);
    listeners_.dispatch([&](IExportListener& listener) { (listener.*report)(values...); });
}

void ExportMultiplexer::onStarted()
{
    forwardToListeners(&IExportListener::onStarted);
}

void ExportMultiplexer::onProgress(uint32_t percent)
{
    forwardToListeners(&IExportListener::onProgress, percent);
}

void ExportMultiplexer::onFinished()
{
    forwardToListeners(&IExportListener::onFinished);
}

void ExportMultiplexer::onError(ExportError error)
{
    forwardToListeners(&IExportListener::onError, error);
}

} // namespace Tollerwyn::Video
