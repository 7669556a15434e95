#include "engine/source/output/output_manager.h"

#include "base/listener_list.h"
#include "engine/source/module/services/service_params.h"
#include "engine/source/output/graphics_provider.h"
#include "engine/source/output/video_frame_renderer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Tollerwyn::Video {

namespace {

constexpr Size kDefaultViewSize{640, 480};

IPtr<IOutputSink> sinkOf(const IPtr<IVideoOutputLink>& output)
{
    const auto host = query<IVideoOutputSinkHost>(output);
    return host ? host->getSink() : nullptr;
}

class OutputManager final : public IOutputManager, private IOutputWorkerListener, private IFrameSizeListener {
public:
    OutputManager(const DomainContextSlot& domain, std::vector<OutputProviderMaker> providerMakers)
        : domain_(domain), providerMakers_(std::move(providerMakers))
    {}

    ~OutputManager() override
    {
        // The owner is past listening, but the outputs and views that outlive us must not point here.
        watcher_ = nullptr;
        enableListeners_.removeAll();
        observers_.removeAll();
        shutdown();
    }

    IPtr<IHostGraphics> getHostGraphics() override { return askGraphics(&IGraphicsProvider::getHostGraphics); }
    IHostGraphics* getHostGraphicsCached() override { return askGraphics(&IGraphicsProvider::getHostGraphicsCached); }
    IHostFont* getFont() override { return askGraphics(&IGraphicsProvider::getFont); }
    IFrameProvider* getFrameProvider() override { return frameProvider_; }
    void setFrameProvider(IFrameProvider* provider) override { frameProvider_ = provider; }
    IPlaybackModel* getPlaybackModel() override { return model_.get(); }
    void setPlaybackModel(IPtr<IPlaybackModel> model) override { model_ = std::move(model); }
    void setWatcher(IOutputManagerWatcher* watcher) override
    {
        std::unique_lock lock(enableLock_);
        IOutputManagerWatcher* old = watcher_.exchange(watcher);
        waitUntilNotCalling(lock, old);
    }

    void addListener(IOutputEnableListener* listener) override
    {
        std::unique_lock lock(enableLock_);
        if (!listener || !enableListeners_.addListener(listener))
            return;
        // It hears of those that are enabled now before any later change, and of no change that came before.
        if (enabled_.empty())
            return;
        for (size_t i = 0; i < enabled_.size(); ++i)
            notices_.push_back({enabled_[i], true, i + 1, {listener}, false});
        queued_ += enabled_.size();
        deliverNotices(lock, queued_);
    }

    void removeListener(IOutputEnableListener* listener) override
    {
        std::unique_lock lock(enableLock_);
        enableListeners_.removeListener(listener);
        waitUntilNotCalling(lock, listener);
    }

    Result addObserver(IOutputObserver* observer) override
    {
        if (!observer)
            return Result::InvalidArgument;
        const FGuard guard(listLock_);
        if (observers_.addListener(observer)) {
            for (const auto& output : allProperties())
                observer->outputAdded(output.get());
        }
        return Result::Ok;
    }

    Result removeObserver(IOutputObserver* observer) override
    {
        if (!observer)
            return Result::InvalidArgument;
        const FGuard guard(listLock_);
        if (observers_.removeListener(observer)) {
            for (const auto& output : allProperties())
                observer->outputRemoved(output.get());
        }
        return Result::Ok;
    }

    Result forEachOutput(void* context, OutputVisitor visit) override
    {
        if (!visit)
            return Result::InvalidArgument;
        const FGuard guard(listLock_);
        for (const auto& output : allProperties()) {
            if (!visit(context, output.get()))
                return Result::Ok;
        }
        return Result::False;
    }

    void addOutput(IVideoOutputLink* output) override
    {
        if (!output)
            return;
        output->setSource(this);
        const FGuard guard(listLock_);
        outputs_.emplace_back(output);
        if (const auto properties = query<IVideoOutputProperties>(output)) {
            if (IOutputManagerWatcher* watcher = watcher_)
                watcher->outputAdded(properties->getId(), *output);
            observers_.dispatch([&](IOutputObserver& observer) { observer.outputAdded(properties.get()); });
        }
    }

    void removeOutput(IVideoOutputLink* output) override
    {
        const IPtr<IVideoOutputLink> kept(output);
        if (!output)
            return;
        // Disabling waits for a picture that is being drawn, and host code in that drawing may call the manager.
        const auto properties = query<IVideoOutputProperties>(output);
        if (properties)
            properties->trySetEnabled(false);
        {
            const FGuard guard(listLock_);
            if (properties) {
                if (IOutputManagerWatcher* watcher = watcher_)
                    watcher->outputRemoved(properties->getId(), *output);
                observers_.dispatch([&](IOutputObserver& observer) { observer.outputRemoved(properties.get()); });
            }
            std::erase(outputs_, kept);
        }
        output->setSource(nullptr);
    }

    bool createView(const ViewRequest& request, ViewResult* result) override
    {
        if (!result)
            return false;
        *result = request.kind == OutputKind::View ? makeView(request) : ViewResult{.result = Result::InvalidArgument};
        return result->result == Result::Ok;
    }

    IPtr<IEmbeddedView> createDefaultView() override
    {
        const ViewResult made = makeView({.size = kDefaultViewSize});
        adopt(made.output).reset();
        return adopt(made.view);
    }

    uint32_t getOutputCount() override
    {
        updateProviders();
        const FGuard guard(listLock_);
        return static_cast<uint32_t>(outputs_.size());
    }

    IPtr<IVideoOutputLink> getOutputAt(uint32_t index) override
    {
        const FGuard guard(listLock_);
        return index < outputs_.size() ? outputs_[index] : nullptr;
    }

    IPtr<IVideoOutputSettings> getOutputSettingsAt(uint32_t index) override
    {
        return query<IVideoOutputSettings>(getOutputAt(index));
    }

    IPtr<IVideoOutputSettings> findOutputByView(IEmbeddedView* view) override
    {
        return query<IVideoOutputSettings>(
            findOutput([view](IOutputSink& sink) { return view && sink.getPlugView() == view; }));
    }

    IPtr<IVideoOutputLink> findOutputBySink(IOutputSink* wanted) override
    {
        return findOutput([wanted](IOutputSink& sink) { return &sink == wanted; });
    }

    void outputEnabledChanged(IVideoOutputLink& output, bool enabled) override
    {
        std::unique_lock lock(enableLock_);
        std::erase(enabled_, &output);
        if (enabled)
            enabled_.push_back(&output);
        notices_.push_back({&output, enabled, enabled_.size(), listenerCopy(), true});
        deliverNotices(lock, ++queued_);
    }

    void notifyOutputsChanged() override
    {
        if (IOutputManagerWatcher* watcher = watcher_)
            watcher->outputsChanged();
    }

    void notifyOffsetChanged(IVideoOutputProperties& output) override
    {
        if (IOutputManagerWatcher* watcher = watcher_)
            watcher->outputOffsetChanged(output);
    }

    void createOutputProviders() override
    {
        for (const OutputProviderMaker& make : providerMakers_) {
            if (IPtr<IOutputProvider> provider = make()) {
                const FGuard guard(listLock_);
                providers_.push_back(std::move(provider));
            }
        }
        updateProviders();
    }

    void shutdown() override
    {
        removeAllOutputs();
        // A provider waits for its driver's thread, which may be adding an output at this moment.
        takeAll(providers_).clear();
        removeAllOutputs();
        for (const IPtr<IOutputSink>& surface : takeAll(surfaces_))
            dismiss(*surface);

        {
            const FGuard list(listLock_);
            observers_.removeAll();
        }
        std::unique_lock enable(enableLock_);
        enableListeners_.removeAll();
        // A notice that is out may still be calling one of them.
        if (sender_ != std::this_thread::get_id())
            noticesSent_.wait(enable, [&] { return sender_ == std::thread::id(); });
    }

    void publishViewSize() override
    {
        const FGuard guard(sizeTargetLock_);
        const Size size = viewSize_;
        if (sizeTarget_ && size.width != 0 && size.height != 0)
            sizeTarget_->setViewSize(size.width, size.height);
    }

    Size getViewSize() override { return viewSize_; }

    void setSizeTarget(IViewSizeTarget* target) override
    {
        const FGuard guard(sizeTargetLock_);
        sizeTarget_ = target;
    }

private:
    void onChanged(IOutputSink&) override { notifyOutputsChanged(); }

    /// That an output was enabled or disabled, or, for a listener that has just come, that one is enabled.
    struct EnableNotice {
        IVideoOutputLink* output;
        bool enabled;
        size_t count;
        std::vector<IOutputEnableListener*> listeners; ///< Those listed when it happened.
        bool toWatcher;
    };

    std::vector<IOutputEnableListener*> listenerCopy()
    {
        std::vector<IOutputEnableListener*> listeners;
        enableListeners_.dispatch([&](IOutputEnableListener& listener) { listeners.push_back(&listener); });
        return listeners;
    }

    /// Sends what is queued, in order, with the lock given up around each call; or, when another thread is sending,
    /// waits for it to send what has been queued up to `last`. A call that comes from a notice on the sending thread
    /// returns at once, and its notices follow when that notice is done.
    void deliverNotices(std::unique_lock<std::mutex>& lock, uint64_t last)
    {
        if (sender_ == std::this_thread::get_id())
            return;
        noticesSent_.wait(lock, [&] { return delivered_ >= last || sender_ == std::thread::id(); });
        if (delivered_ >= last)
            return;
        sender_ = std::this_thread::get_id();
        while (!notices_.empty()) {
            const EnableNotice notice = std::move(notices_.front());
            notices_.pop_front();
            send(lock, notice);
            ++delivered_;
            noticesSent_.notify_all();
        }
        sender_ = {};
        noticesSent_.notify_all();
    }

    /// The counts go out as they were when the list changed: to the listeners, and to the watcher after them when an
    /// output is enabled, before them when one is disabled.
    void send(std::unique_lock<std::mutex>& lock, const EnableNotice& notice)
    {
        IVideoOutputLink& output = *notice.output;
        const auto toWatcher = [&] {
            if (IOutputManagerWatcher* watcher = notice.toWatcher ? watcher_.load() : nullptr)
                call(lock, watcher, [&] {
                    notice.enabled ? watcher->outputEnabled(output, notice.count)
                                   : watcher->outputDisabled(output, notice.count);
                });
        };
        if (!notice.enabled)
            toWatcher();
        for (IOutputEnableListener* listener : notice.listeners) {
            if (enableListeners_.contains(listener))
                call(lock, listener, [&] {
                    notice.enabled ? listener->outputEnabled(output, notice.count)
                                   : listener->outputDisabled(output, notice.count);
                });
        }
        if (notice.enabled)
            toWatcher();
    }

    template <class Call>
    void call(std::unique_lock<std::mutex>& lock, const void* callee, const Call& callOut)
    {
        calling_ = callee;
        lock.unlock();
        guarded(callOut);
        lock.lock();
        calling_ = nullptr;
        noticesSent_.notify_all();
    }

    /// So that a listener or watcher that has been taken away is not called any more once this returns.
    void waitUntilNotCalling(std::unique_lock<std::mutex>& lock, const void* callee)
    {
        if (callee && sender_ != std::this_thread::get_id())
            noticesSent_.wait(lock, [&] { return calling_ != callee; });
    }

    void onDetached(IOutputSink& sink) override
    {
        removeOutput(findOutputBySink(&sink).get());
        // While the host holds the view, it can still make the surface draw: that one stays listed for shutdown.
        if (!sink.getPlugView()) {
            dismiss(sink);
            const FGuard guard(listLock_);
            std::erase(surfaces_, IPtr(&sink));
        }
    }

    void viewSizeChanged(uint64_t, uint64_t, Size size) override
    {
        if (viewSize_.exchange(size) != size)
            publishViewSize();
    }

    ViewResult makeView(const ViewRequest& request)
    {
        const IPtr<IOutputSink> surface =
            ServiceParams::kVideoView.make(domain_.context(), {frameProvider_, model_.get(), this, request.size});
        IPtr<IEmbeddedView> view = surface ? surface->createPlugView() : nullptr;
        if (!view)
            return {};
        const auto output =
            query<IVideoOutputLink>(ServiceParams::kViewOutput.make(domain_.context(), {surface.get(), request.name}));
        if (!output)
            return {};
        {
            const FGuard guard(listLock_);
            surfaces_.push_back(surface);
        }
        surface->addListener(this);
        addOutput(output.get());
        return {query<IVideoOutputProperties>(output).take(), view.take(), Result::Ok};
    }

    void dismiss(IOutputSink& surface)
    {
        surface.removeListener(this);
        surface.disconnect();
    }

    void updateProviders()
    {
        for (const IPtr<IOutputProvider>& provider : copyOf(providers_))
            provider->update(*this);
    }

    void removeAllOutputs()
    {
        for (const IPtr<IVideoOutputLink>& output : copyOf(outputs_))
            removeOutput(output.get());
    }

    /// A copy, because whoever is called with them may add or remove outputs.
    std::vector<IPtr<IVideoOutputProperties>> allProperties()
    {
        std::vector<IPtr<IVideoOutputProperties>> all;
        for (const IPtr<IVideoOutputLink>& output : copyOf(outputs_)) {
            if (auto properties = query<IVideoOutputProperties>(output))
                all.push_back(std::move(properties));
        }
        return all;
    }

    IPtr<IVideoOutputLink> findOutput(const std::function<bool(IOutputSink&)>& matches)
    {
        for (const IPtr<IVideoOutputLink>& output : copyOf(outputs_)) {
            if (const IPtr<IOutputSink> sink = sinkOf(output); sink && matches(*sink))
                return output;
        }
        return nullptr;
    }

    template <class List>
    List copyOf(const List& list)
    {
        const FGuard guard(listLock_);
        return list;
    }

    template <class List>
    List takeAll(List& list)
    {
        const FGuard guard(listLock_);
        return std::exchange(list, {});
    }

    template <class Answer>
    Answer askGraphics(Answer (IGraphicsProvider::*getter)())
    {
        IGraphicsProvider* provider = domain_.context() ? domain_.context()->getGraphicsProvider() : nullptr;
        return provider ? (provider->*getter)() : nullptr;
    }

    const DomainContextSlot domain_;
    const std::vector<OutputProviderMaker> providerMakers_;
    IPtr<IPlaybackModel> model_; ///< Changed only while there are no providers.
    std::atomic<IFrameProvider*> frameProvider_ = nullptr;
    std::atomic<IOutputManagerWatcher*> watcher_ = nullptr;
    std::atomic<Size> viewSize_ = kDefaultViewSize;

    FLock listLock_;
    std::vector<IPtr<IVideoOutputLink>> outputs_;
    std::vector<IPtr<IOutputSink>> surfaces_; ///< Those whose view the host still holds.
    std::vector<IPtr<IOutputProvider>> providers_;
    ListenerList<IOutputObserver> observers_{true};

    /// Never held while a listener or the watcher is called.
    std::mutex enableLock_;
    std::condition_variable noticesSent_;
    std::vector<IVideoOutputLink*> enabled_;
    ListenerList<IOutputEnableListener> enableListeners_{true};
    std::deque<EnableNotice> notices_;
    uint64_t queued_ = 0;    ///< Notices ever queued.
    uint64_t delivered_ = 0; ///< Of those, sent.
    std::thread::id sender_; ///< The thread that sends them, if one does.
    const void* calling_ = nullptr;

    FLock sizeTargetLock_; ///< Held while the target is called, so that a replaced one is no longer in use.
    IViewSizeTarget* sizeTarget_ = nullptr;
};

} // namespace

std::unique_ptr<IOutputManager> createOutputManager(const DomainContextSlot& domain,
                                                    std::vector<OutputProviderMaker> providerMakers)
{
    return std::make_unique<OutputManager>(domain, std::move(providerMakers));
}

} // namespace Tollerwyn::Video
