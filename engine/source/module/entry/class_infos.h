/*
 * Constant descriptions of the plug-in factory and its five classes, defined inline so that each
 * source file that includes them shares the same objects.
 */
#pragma once

#include "morvelt/plugin_factory.h"

/// How the factory describes itself and its classes, which it lists in this order.
namespace Tollerwyn::Video::ClassInfos {

inline constexpr FactoryInfo kFactory{"Tollerwyn", "https://tollerwyn.example", "support@tollerwyn.example", 0x18};

// The extended form wraps the basic description in its inner braces and adds further fields, the
// version text among them.
inline constexpr ClassInfoExtended kVideoPlayer{
    {ClassId::kVideoPlayer, 1, "Device Class", "Video Player"}, 1, "", "", "5.2.0.26", ""};
inline constexpr ClassInfo kVideoFileHandler{ClassId::kVideoFileHandler, 1, "VideoFileHandler", "VideoFileHandler"};
inline constexpr ClassInfo kThumbnailCacheManager{ClassId::kThumbnailCacheManager, 1, "VideoThumbnailCache",
                                                  "ThumbnailCacheManager"};
// Takes kManyInstances where the other classes here give 1.
inline constexpr ClassInfo kThumbnailFactory{ClassId::kThumbnailFactory, kManyInstances, "VideoThumbnailFactory",
                                             "Video"};
inline constexpr ClassInfo kVideoExportHandler{ClassId::kVideoExportHandler, 1, "VideoExportHandler",
                                               "VideoExportHandler"};

} // namespace Tollerwyn::Video::ClassInfos
