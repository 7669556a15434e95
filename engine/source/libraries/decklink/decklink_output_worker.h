#pragma once

#include "engine/source/libraries/decklink/memory_frame.h"
#include "engine/source/libraries/decklink/playback_scheduler.h"
#include "engine/source/output/output_worker.h"

namespace Tollerwyn::Video {

/// Renders into a card's frames, which must have the worker's size and format.
class DeckLinkOutputWorker final : public OutputWorker, public IDeckLinkFrameRenderer {
public:
    bool renderScheduledFrame(double systemTime, IDeckLinkVideoFrame& frame) override
    {
        return renderToFrame(systemTime, FrameLookup::SystemTime, OutputOffset::Add, frame);
    }

    bool renderStillFrame(double position, uint64_t serial, IDeckLinkVideoFrame& frame) override
    {
        std::optional<DrawRequest> request = renderFrameAt(position, FrameLookup::Position, OutputOffset::Ignore);
        // Without a change of the transport yet, the clock's own.
        if (request && serial != 0)
            request->context.frame.serial = serial;
        return request && drawAndCopy(*request, planesOf(frame));
    }

    /// A preroll may be drawn before the transport runs, but is a picture of play.
    bool renderPrerollFrame(double position, IDeckLinkVideoFrame& frame) override
    {
        return renderToFrame(position, FrameLookup::Position, OutputOffset::Add, frame, true);
    }

private:
    bool renderToFrame(double time, FrameLookup lookup, OutputOffset offset, IDeckLinkVideoFrame& frame,
                       bool ofPlay = false)
    {
        std::optional<DrawRequest> request = renderFrameAt(time, lookup, offset);
        if (request && ofPlay)
            request->context.frame.running = true;
        return request && drawAndCopy(*request, planesOf(frame));
    }
};

} // namespace Tollerwyn::Video
