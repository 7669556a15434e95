/*
 * Holds what a sink keeps between calls: a borrowed frame provider, renderer, texture stream,
 * listeners and time offset. Renderer and stream may arrive in either order, since whichever
 * setter runs links the current pair under the state lock. Listeners are called from a copy, after
 * that lock is released.
 */
#include "engine/source/output/output_sink_base.h"

#include <algorithm>

namespace Tollerwyn::Video {

void OutputSinkBase::setSampleSource(IFrameProvider* source)
{
    const FGuard guard(stateLock_);
    sampleSource_ = source;
}

void OutputSinkBase::setRenderer(IPtr<VideoFrameRenderer> renderer)
{
    // The old one goes with the parameter, after the lock.
    const FGuard guard(stateLock_);
    std::swap(renderer_, renderer);
    if (renderer_)
        renderer_->setTextureStream(textureStream_);
}

void OutputSinkBase::setTextureStream(IPtr<ITextureStream> stream)
{
    // As with the renderer, the old stream goes after the lock.
    const FGuard guard(stateLock_);
    std::swap(textureStream_, stream);
    if (renderer_)
        renderer_->setTextureStream(textureStream_);
}

Size OutputSinkBase::getSize()
{
    const FGuard guard(stateLock_);
    return size_;
}

IPtr<VideoFrameRenderer> OutputSinkBase::getRenderer()
{
    const FGuard guard(stateLock_);
    return renderer_;
}

void OutputSinkBase::setMilliSecondOffset(double milliseconds)
{
    milliSecondOffset_ = milliseconds;
    // As the round runs over a copy, a listener may remove itself during its call; one that
    // another thread removes meanwhile can still hear this change.
    for (IOutputWorkerListener* listener : listeners())
        listener->onOffsetChanged(*this, milliseconds);
}

void OutputSinkBase::addListener(IOutputWorkerListener* listener)
{
    const FGuard guard(stateLock_);
    if (listener && std::ranges::find(listeners_, listener) == listeners_.end())
        listeners_.push_back(listener);
}

void OutputSinkBase::removeListener(IOutputWorkerListener* listener)
{
    const FGuard guard(stateLock_);
    std::erase(listeners_, listener);
}

void OutputSinkBase::disconnect()
{
    setSampleSource(nullptr);
    // The call is virtual, so an `OutputWorker` loses its conversion here too. The texture stream
    // stays for a later renderer.
    setRenderer(nullptr);
}

std::vector<IOutputWorkerListener*> OutputSinkBase::listeners()
{
    const FGuard guard(stateLock_);
    return listeners_;
}

} // namespace Tollerwyn::Video
