/*
 * Binds the engine's interfaces to the classes that serve them. A host's factory gets creators, a
 * module domain gets params for its services, and the media services get their frameworks. Much of
 * this only stores functions, which run when something is asked for, so an object sees the module
 * as it is then. The stop function at the end takes down the media part, in a fixed order.
 */
#include "engine/source/module/entry/wiring.h"

#include "engine/source/codecs/converters/stream_converter.h"
#include "engine/source/codecs/jpeg/jpeg_framework.h"
#include "engine/source/codecs/media_foundation/framework_factory.h"
#include "engine/source/codecs/mp4/mp4_reader_framework.h"
#include "engine/source/codecs/prores/prores_framework.h"
#include "engine/source/codecs/text_frame/built_in_text_decoder.h"
#include "engine/source/frameworks/image_filter_framework.h"
#include "engine/source/frameworks/plugin/plugin_decoder_framework.h"
#include "engine/source/frameworks/plugin/plugin_reader_framework.h"
#include "engine/source/libraries/decklink/decklink_output_provider.h"
#include "engine/source/module/entry/class_infos.h"
#include "engine/source/module/entry/module.h"
#include "engine/source/module/entry/plugin_factory.h"
#include "engine/source/module/entry/video_file_handler.h"
#include "engine/source/module/services/service_params.h"
#include "engine/source/output/environment.h"
#include "engine/source/output/g2d_provider.h"
#include "engine/source/output/output_manager.h"
#include "engine/source/playback/playback_engine.h"
#include "engine/source/playback/video_access_stream2.h"
#include "engine/source/playback/video_playback_model.h"
#include "engine/source/playback/video_player.h"
#include "engine/source/service/export/video_export_handler.h"
#include "engine/source/thumbnail/cache.h"
#include "engine/source/thumbnail/cache_manager.h"
#include "engine/source/thumbnail/thumbnail_factory.h"
#include "sample/source/video/video_texture_manager.h"

namespace Tollerwyn::Video {

namespace {

using Thumbnail::ThumbnailCacheManager;

void cancelThumbnailRequests()
{
    // With false, no manager is made just to be told to cancel.
    if (const auto manager = ThumbnailCacheManager::instance(false))
        manager->cancelPendingRequests();
}

void clearThumbnailMemoryCache()
{
    if (const auto manager = ThumbnailCacheManager::instance(false))
        manager->clearMemoryCache();
}

} // namespace

// The order of these calls is the index by which a host lists the classes: in an empty factory the
// player is 0, the file handler 1 and the export handler 4.
void describeFactory(PluginFactory& factory)
{
    factory.setFactoryInfo(ClassInfos::kFactory);
    // The domain is looked up when a player is created, not now, so a player made while the module
    // is stopped gets null.
    factory.registerClass2(ClassInfos::kVideoPlayer, [] {
        return createVideoPlayer(moduleDomain(), {cancelThumbnailRequests, clearThumbnailMemoryCache});
    });
    // The cast picks the one interface through which the object becomes the creator's IUnknown.
    factory.registerClass(ClassInfos::kVideoFileHandler,
                          [] { return IPtr<IHostedComponent>(makeObject<VideoFileHandler>()); });
    // Hands out the shared manager, the one that the two helpers above act on, not a new object
    // for each call.
    factory.registerClass(ClassInfos::kThumbnailCacheManager,
                          [] { return IPtr<IHostedComponent>(ThumbnailCacheManager::instance()); });
    factory.registerClass(ClassInfos::kThumbnailFactory, Thumbnail::createThumbnailFactory);
    factory.registerClass(ClassInfos::kVideoExportHandler, createVideoExportHandler);
}

void initializeVideoDomain(Core::Registry& domain)
{
    using namespace ServiceParams;
    // The context's environment is made from the domain's params, so those come first.
    kGraphicsProvider.add(domain.getEntryMap(), [](Core::Registry*) { return createG2DProvider(); });
    // From here on the params go into the context's entries, no longer into the domain's.
    Core::EntryMap& services = startDomainContext(domain).getEntryMap();
    kTextureManager.add(services, [](bool) { return VideoTextureManager::create(); });
    kOutputManager.add(services, [](const DomainContextSlot& slot) {
        return createOutputManager(slot, {createDeckLinkOutputProvider});
    });
    kVideoClock.add(services, createVideoClock);
    kPlaybackModel.add(services, createVideoPlaybackModel);
    kPlayback.add(services, PlaybackEngine::create);
}

MediaSetup moduleMediaSetup()
{
    MediaSetup setup;
    // Equal scores are tried in this order: ProRes, MP4, image filter, Media Foundation, JPEG, host readers, host
    // decoders.
    setup.factories = {
        createProResFrameworkFactory(),
        createFrameworkFactory({lazyObject<IReaderFramework, Mp4ReaderFramework>()}),
        createFrameworkFactory({lazyObject<IFilterFramework, ImageFilterFramework>()}),
        createMediaFoundationFrameworkFactory(),
        createTurboJpegFrameworkFactory(),
        createPluginReaderFrameworkFactory(),
        createPluginDecoderFrameworkFactory(),
    };
    setup.sharedObjects = {lazyObject<IElementaryStreamConverterFactory, ElementaryStreamConverterFactory>()};
    setup.makeBuiltInDecoder = createBuiltInTextDecoder;
    return setup;
}

StreamClasses moduleStreamClasses()
{
    StreamClasses classes;
    // The arguments are spelled out to pick the instance of makeObject that fits the function
    // type.
    classes.makeAccessStream = makeObject<VideoAccessStream2, IReaderHandle*, int32_t>;
    classes.makeThumbnailCache = Thumbnail::Cache::create;
    return classes;
}

void stopMediaServices()
{
    // The requests are cancelled through the shared manager, so this must come before its release.
    // An exception in one step skips the later ones.
    cancelThumbnailRequests();
    ThumbnailCacheManager::releaseInstance();
    getServiceProvider()->terminate();
}

} // namespace Tollerwyn::Video
