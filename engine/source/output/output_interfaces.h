#pragma once

#include "engine/source/output/frame_provider.h"
#include "engine/source/output/output_sink.h"
#include "morvelt/playback_model.h"
#include "morvelt/video_output.h"

namespace Tollerwyn::Video {

struct IOutputManager;

/// An output as its manager knows it. It also answers IVideoOutputSettings and IVideoOutputProperties.
struct IVideoOutputLink : IUnknown {
    static constexpr InterfaceId<IVideoOutputLink> iid{"51D3DB6A-839E-4450-946E-D59FB74DF71B"};

    /// Borrowed; null when the output is removed.
    virtual void setSource(IOutputManager* manager) = 0;
};

/// An output that draws through a sink.
struct IVideoOutputSinkHost : IUnknown {
    static constexpr InterfaceId<IVideoOutputSinkHost> iid{"141F7B72-CE93-466A-8212-12E72A276276"};

    virtual void setSink(IOutputSink* sink) = 0;
    virtual IPtr<IOutputSink> getSink() = 0;
};

/// `enabledCount` is the number of enabled outputs after the change.
struct IOutputEnableListener {
    virtual void outputEnabled(IVideoOutputLink& output, size_t enabledCount) = 0;
    virtual void outputDisabled(IVideoOutputLink& output, size_t enabledCount) = 0;

protected:
    ~IOutputEnableListener() = default;
};

/// The playback engine, as the manager sees it.
struct IOutputManagerWatcher : IOutputEnableListener {
    virtual void outputAdded(uint64_t id, IVideoOutputLink& output) = 0;
    virtual void outputRemoved(uint64_t id, IVideoOutputLink& output) = 0;
    /// The outputs need a new picture.
    virtual void outputsChanged() = 0;
    virtual void outputOffsetChanged(IVideoOutputProperties& output) = 0;

protected:
    ~IOutputManagerWatcher() = default;
};

/// Finds the outputs of one kind of hardware.
struct IOutputProvider : IUnknown {
    virtual void update(IOutputManager& manager) = 0;
};

/// All outputs of a player. Listeners, the watcher, the frame provider and the size target are borrowed.
struct IOutputManager {
    virtual ~IOutputManager() = default;

    /// Asks the host anew.
    virtual IPtr<IHostGraphics> getHostGraphics() = 0;
    virtual IHostGraphics* getHostGraphicsCached() = 0;
    virtual IHostFont* getFont() = 0;
    virtual IFrameProvider* getFrameProvider() = 0;
    virtual void setFrameProvider(IFrameProvider* provider) = 0;
    virtual IPlaybackModel* getPlaybackModel() = 0;
    virtual void setPlaybackModel(IPtr<IPlaybackModel> model) = 0;
    virtual void setWatcher(IOutputManagerWatcher* watcher) = 0;
    /// A new listener or observer is told at once of the outputs that there are.
    virtual void addListener(IOutputEnableListener* listener) = 0;
    virtual void removeListener(IOutputEnableListener* listener) = 0;
    virtual Result addObserver(IOutputObserver* observer) = 0;
    virtual Result removeObserver(IOutputObserver* observer) = 0;
    virtual Result forEachOutput(void* context, OutputVisitor visit) = 0;
    virtual void addOutput(IVideoOutputLink* output) = 0;
    virtual void removeOutput(IVideoOutputLink* output) = 0;
    virtual bool createView(const ViewRequest& request, ViewResult* result) = 0;
    virtual IPtr<IEmbeddedView> createDefaultView() = 0;
    virtual void notifyOutputsChanged() = 0;
    /// Lets the providers look for hardware first.
    virtual uint32_t getOutputCount() = 0;
    virtual IPtr<IVideoOutputSettings> findOutputByView(IEmbeddedView* view) = 0;
    virtual IPtr<IVideoOutputSettings> getOutputSettingsAt(uint32_t index) = 0;
    /// Called by the output itself.
    virtual void outputEnabledChanged(IVideoOutputLink& output, bool enabled) = 0;
    virtual IPtr<IVideoOutputLink> getOutputAt(uint32_t index) = 0;
    virtual IPtr<IVideoOutputLink> findOutputBySink(IOutputSink* sink) = 0;
    /// Set the playback model and the frame provider first: a card may be reported at once.
    virtual void createOutputProviders() = 0;
    virtual void shutdown() = 0;
    virtual void publishViewSize() = 0;
    virtual void notifyOffsetChanged(IVideoOutputProperties& output) = 0;
    virtual Size getViewSize() = 0;
    virtual void setSizeTarget(IViewSizeTarget* target) = 0;
};

} // namespace Tollerwyn::Video
