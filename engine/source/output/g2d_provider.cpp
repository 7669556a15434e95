/*
 * Keeps a list of attached hosts and builds video outputs and drawing surfaces, the latter with
 * the graphics and font of the host attached last. attachHost() adds an entry, detachHost()
 * removes one, and attachment() hands out a copy of the newest, with null pointers if the list is
 * empty. One lock guards the list, and it is held just while the list is read or changed.
 */
#include "engine/source/output/g2d_provider.h"

#include "engine/source/output/host_fonts.h"
#include "engine/source/output/video_output.h"
#include "engine/source/output/window/drawing_surface.h"

#include <algorithm>
#include <vector>

namespace Tollerwyn::Video {

namespace {

class G2DProvider final : public IGraphicsProvider {
public:
    bool isAvailable() override { return true; }

    IPtr<IVideoOutputSinkHost> createOutput(const ViewOutputRequest& request) override
    {
        auto output = makeObject<VideoOutput>(request.sink, OutputKind::View);
        if (request.name)
            output->setName(request.name);
        return output;
    }

    IPtr<IOutputSink> createDrawingSurface(const DrawingSurfaceRequest& request) override
    {
        // One copy serves both uses below, so these graphics and this font belong to the same host
        // even if another attaches meanwhile.
        const Attachment now = attachment();
        auto surface = makeObject<DrawingSurface>(request.size, now.graphics.get());
        surface->setSampleSource(request.frameProvider);
        surface->setRenderer(
            VideoFrameRenderer::create(getHostGraphics(), now.font.get(), request.playbackModel, request.sizeListener));
        return surface;
    }

    bool setGraphicsContext(void* moduleHandle) override
    {
        setWindowModuleInstance(moduleHandle);
        return true;
    }

    bool clearGraphicsContext() override { return setGraphicsContext(nullptr); }

    bool attachHost(IPtr<IHostAccess> host) override
    {
        const IPtr<IHostGraphics> graphics = queryHostGraphics(host.get());
        if (!graphics)
            return false;
        Attachment attachment{std::move(host), graphics, IPtr(findFont(graphics.get(), false))};
        // The host has answered its queries by now, so none of them runs under the lock.
        const FGuard guard(lock_);
        attachments_.push_back(std::move(attachment));
        return true;
    }

    void detachHost(IHostAccess* host) override
    {
        Attachment leaving;
        const FGuard guard(lock_);
        // Searches from the newest entry, so a host attached twice loses its later entry first. An
        // unknown host changes nothing.
        const auto found = std::find_if(attachments_.rbegin(), attachments_.rend(),
                                        [&](const Attachment& attachment) { return attachment.host.get() == host; });
        if (found == attachments_.rend())
            return;
        // The host's objects are released after the lock.
        leaving = std::move(*found);
        // A reverse iterator's base is one element further on. With A, B, C and B found,
        // found.base() is C and std::next(found).base() is B.
        attachments_.erase(std::next(found).base());
    }
    IHostGraphics* getHostGraphicsCached() override { return attachment().graphics.get(); }
    IHostFont* getFont() override { return attachment().font.get(); }
    IPtr<IHostGraphics> getHostGraphics() override { return queryHostGraphics(attachment().host.get()); }

private:
    struct Attachment {
        IPtr<IHostAccess> host;
        IPtr<IHostGraphics> graphics;
        IPtr<IHostFont> font;
    };

    Attachment attachment()
    {
        const FGuard guard(lock_);
        return attachments_.empty() ? Attachment{} : attachments_.back();
    }

    FLock lock_;
    // In order of attachment. After A and B attach, B is current; once B detaches, A is again.
    std::vector<Attachment> attachments_;
};

} // namespace

std::unique_ptr<IGraphicsProvider> createG2DProvider()
{
    return std::make_unique<G2DProvider>();
}

} // namespace Tollerwyn::Video
