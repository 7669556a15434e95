#pragma once

#include "base/listener_list.h"
#include "base/thread_factory.h"
#include "engine/source/service/export/export_stream_input.h"

namespace Tollerwyn::Video {

/// Joins the host's sources to a writer, runs the writer on a thread of its own and passes its reports on. One thread
/// controls it. Listeners are called under its lock.
class ExportMultiplexer final : private IExportListener {
public:
    ~ExportMultiplexer() { stop(); }

    /// Gets a writer and gives it the streams, the video first.
    bool init(const ExportSettings& settings);
    /// Prepares the sources and starts the thread. It can be done once after each `init`.
    bool start();
    /// Waits for the thread, and then tells the sources to finish. It cannot be undone.
    void stop();

    void addListener(IExportListener* listener);
    void removeListener(IExportListener* listener);

private:
    template <class Input, class Block, class Info, class WriterInput>
    bool addInput(const Block& block, const Info& stream, bool (IMediaWriter::*setSource)(int32_t, WriterInput*));
    template <class... Values>
    void forwardToListeners(void (IExportListener::*report)(Values...), Values... values);

    void onStarted() override;
    void onProgress(uint32_t percent) override;
    void onFinished() override;
    void onError(ExportError error) override;

    IPtr<IMediaWriter> writer_;
    std::vector<IPtr<IExportStreamInput>> inputs_;
    std::unique_ptr<Base::Thread::WorkerThread> thread_;
    std::atomic<bool> stop_{false};
    FLock lock_;
    ListenerList<IExportListener> listeners_;
};

} // namespace Tollerwyn::Video
