#include "engine/source/output/output_manager.h"

#include "base/listener_list.h"
#include "engine/source/module/services/service_params.h"
#include "engine/source/output/graphics_provider.h"
#include "engine/source/output/video_frame_renderer.h"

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
    void setWatcher(IOutputManagerWatcher* watcher) override { watcher_ = watcher; }

    void addListener(IOutputEnableListener* listener) override
    {
        const FGuard guard(enableLock_);
        if (!listener || !enableListeners_.addListener(listener))
            return;
        for (size_t i = 0; i < enabled_.size(); ++i)
            listener->outputEnabled(*enabled_[i], i + 1);
    }

    void removeListener(IOutputEnableListener* listener) override
    {
        const FGuard guard(enableLock_);
        enableListeners_.removeListener(listener);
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
        // Held throughout, so that the counts arrive in the order in which they held.
        const FGuard guard(enableLock_);
        IOutputManagerWatcher* watcher = watcher_;
        std::erase(enabled_, &output);
        if (enabled)
            enabled_.push_back(&output);
        const size_t count = enabled_.size();
        if (enabled) {
            enableListeners_.dispatch([&](IOutputEnableListener& listener) { listener.outputEnabled(output, count); });
            if (watcher)
                watcher->outputEnabled(output, count);
        } else {
            if (watcher)
                watcher->outputDisabled(output, count);
            enableListeners_.dispatch([&](IOutputEnableListener& listener) { listener.outputDisabled(output, count); });
        }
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

        const FGuard list(listLock_);
        const FGuard enable(enableLock_);
        observers_.removeAll();
        enableListeners_.removeAll();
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

    FLock enableLock_;
    std::vector<IVideoOutputLink*> enabled_;
    ListenerList<IOutputEnableListener> enableListeners_{true};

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
