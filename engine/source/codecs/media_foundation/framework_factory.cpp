/*
 * Ties the running time of Media Foundation to the life of one factory object. The constructor
 * enters COM, starts the platform and then routes the codecs' log lines; the destructor undoes the
 * last two in reverse. Requests pass to an inner factory that lists three frameworks as lazy
 * objects.
 */
#include "engine/source/codecs/media_foundation/framework_factory.h"

#include "base/log.h"
#include "engine/source/codecs/media_foundation/audio_decoder_framework.h"
#include "engine/source/codecs/media_foundation/video_decoder_framework.h"
#include "engine/source/codecs/media_foundation/writer_framework.h"
#include "engine/source/module/services/lazy_objects.h"
#include "platform/codec_log.h"
#include "platform/media_foundation.h"

namespace Tollerwyn::Video {

namespace {

/// What the system's codecs would print goes to the host's log, as the module's own messages do.
void writeCodecLine(LogLevel level, const char* line)
{
    // The line is passed as an argument, so a percent sign in it is not read as a format.
    MORVELT_LOG(level, "%s\n", line);
}

class MediaFoundationFrameworkFactory final : public Implements<IFrameworkFactory> {
public:
    MediaFoundationFrameworkFactory()
    {
        // RPC_E_CHANGED_MODE means that the thread already runs COM in another mode, which still
        // leaves COM usable.
        const bool hasCom = SUCCEEDED(apartment_.result()) || apartment_.result() == RPC_E_CHANGED_MODE;
        started_ = hasCom && SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_FULL));
        if (started_)
            Platform::routeCodecLog(writeCodecLine);
    }

    ~MediaFoundationFrameworkFactory() override
    {
        // A failed start has nothing to undo, and MFShutdown must match a successful MFStartup.
        if (!started_)
            return;
        Platform::routeCodecLog(nullptr);
        MFShutdown();
    }

    Result createFramework(const Uid& kind, void** framework) override
    {
        return started_ ? frameworks_->createFramework(kind, framework) : Result::Unexpected;
    }

private:
    // As the first member it enters COM before the constructor's body runs and leaves it after the
    // destructor's body has called MFShutdown.
    const Platform::ComApartment apartment_;
    const IPtr<IFrameworkFactory> frameworks_ = createFrameworkFactory({
        lazyObject<IVideoDecoderFramework, MediaFoundationVideoDecoderFramework>(),
        lazyObject<IWriterFramework, MediaFoundationWriterFramework>(),
        lazyObject<IAudioDecoderFramework, MediaFoundationAudioDecoderFramework>(),
    });
    bool started_ = false;
};

} // namespace

IPtr<IFrameworkFactory> createMediaFoundationFrameworkFactory()
{
    return makeObject<MediaFoundationFrameworkFactory>();
}

} // namespace Tollerwyn::Video
