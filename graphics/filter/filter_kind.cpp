/*
 * Makes either filter through one interface: conversion takes its executor from the context and
 * ignores the source, while scaling reads both attribute sets and uses a registry kept between
 * calls.
 */
#include "graphics/filter/filter_kind.h"

#include "graphics/filter/conversion_filter.h"
#include "graphics/filter/scaling_filter.h"

namespace Tollerwyn::Video {

IPtr<IImageFilter> ConversionFilterKind::createFilter(IUnknown* context, IMediaAttributes*, IMediaAttributes* target)
{
    return createPixelFormatConversionFilter(context, target);
}

IPtr<IImageFilter> ScalingFilterKind::createFilter(IUnknown*, IMediaAttributes* source, IMediaAttributes* target)
{
    return createScalingFilter(readScalingSettings(source, target), registry_);
}

} // namespace Tollerwyn::Video
