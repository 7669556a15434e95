/*
 * Stores small records, such as a size, a ratio or a frame rate, as separate keys of an attribute
 * set, and puts them together again. Most accessors pair each key with a record field and pass the
 * pairs to readFields or writeFields, which work through them from left to right. The clean
 * aperture needs extra steps, since its origin may be absent. Nothing is kept here between calls.
 */
#include "core/source/common/media_attr.h"

namespace Tollerwyn::Video::MediaAttr {

using namespace MediaKey;

namespace {

/// One key of a record, and the field that it stands for.
template <class T>
struct Field {
    const char* key;
    T& value;
};
template <class T>
Field(const char*, T&) -> Field<T>;

// The fold over && ends at the first key that cannot be read, so the fields before it have already
// changed: with a width but no height in the set, getImgSize replaces size.width, keeps
// size.height and does not answer Ok.
template <class... T>
Result readFields(AttributeSetRef set, Field<T>... fields)
{
    return okIf(((read(set, fields.key, fields.value) == Result::Ok) && ...));
}

template <uint32_t kFlags = AttributeFlags::kStandard, class... T>
Result writeFields(AttributeSetRef set, Field<T>... fields)
{
    return okIf(((write(set, fields.key, fields.value, kFlags) == Result::Ok) && ...));
}

// Stores an origin of 0 as a missing key, which getCleanAperture reads back as 0. The set must not
// be null here; setCleanAperture tests it first.
bool writeOrigin(AttributeSetRef set, const char* key, int32_t origin)
{
    if (origin != 0)
        return write(set, key, origin) == Result::Ok;
    // An origin left from an earlier aperture must go, or it would be read together with the new
    // size.
    set->remove(key);
    return true;
}

bool isSame(const AttributeValue& a, const AttributeValue& b)
{
    // An accessor reads as zero for a value of another kind, so once the kinds agree, only the
    // accessor of that kind can tell two values apart.
    return a.kind() == b.kind() && a.asInteger() == b.asInteger() && a.asDouble() == b.asDouble() &&
           a.asText8() == b.asText8() && a.asText16() == b.asText16() && a.asObject() == b.asObject();
}

} // namespace

Result getImgSize(AttributeSetRef set, Size& size)
{
    return readFields(set, Field{kImgWidth, size.width}, Field{kImgHeight, size.height});
}

Result setImgSize(AttributeSetRef set, Size size)
{
    return writeFields(set, Field{kImgWidth, size.width}, Field{kImgHeight, size.height});
}

Result getVideoShownSamples(AttributeSetRef set, ShownSamples& shown)
{
    return readFields(set, Field{kVideoSampleCount, shown.sampleCount}, Field{kVideoShownFrom, shown.shownFrom},
                      Field{kVideoShownUntil, shown.shownUntil}, Field{kVideoHeldFrames, shown.heldFrames});
}

Result setVideoShownSamples(AttributeSetRef set, const ShownSamples& shown)
{
    return writeFields(set, Field{kVideoSampleCount, shown.sampleCount}, Field{kVideoShownFrom, shown.shownFrom},
                       Field{kVideoShownUntil, shown.shownUntil}, Field{kVideoHeldFrames, shown.heldFrames});
}

Result getImgDisplaySize(AttributeSetRef set, Size& size)
{
    return readFields(set, Field{kImgDisplayWidth, size.width}, Field{kImgDisplayHeight, size.height});
}

Result setImgDisplaySize(AttributeSetRef set, Size size)
{
    return writeFields(set, Field{kImgDisplayWidth, size.width}, Field{kImgDisplayHeight, size.height});
}

Result getImageAspectRatio(AttributeSetRef set, AspectRatio& ratio)
{
    return readFields(set, Field{kImageAspectRatioNum, ratio.numerator},
                      Field{kImageAspectRatioDenom, ratio.denominator});
}

Result setImageAspectRatio(AttributeSetRef set, AspectRatio ratio)
{
    return writeFields(set, Field{kImageAspectRatioNum, ratio.numerator},
                       Field{kImageAspectRatioDenom, ratio.denominator});
}

Result getImgColor(AttributeSetRef set, ColorCodes& codes)
{
    return readFields(set, Field{kImgColorPrimaries, codes.primaries}, Field{kImgColorTransfer, codes.transfer},
                      Field{kImgColorMatrix, codes.matrix}, Field{kImgColorRange, codes.range});
}

Result setImgColor(AttributeSetRef set, ColorCodes codes)
{
    return writeFields(set, Field{kImgColorPrimaries, codes.primaries}, Field{kImgColorTransfer, codes.transfer},
                       Field{kImgColorRange, codes.range}, Field{kImgColorMatrix, codes.matrix});
}

Result getFrameRate(AttributeSetRef set, FrameRate& rate)
{
    return readFields(set, Field{kMediaFrameRateNumerator, rate.numerator},
                      Field{kMediaFrameRateDenumerator, rate.denominator}, Field{kMediaFrameRate, rate.rate});
}

Result setFrameRate(AttributeSetRef set, const FrameRate& rate)
{
    return writeFields<AttributeFlags::kNone>(set, Field{kMediaFrameRateNumerator, rate.numerator},
                                              Field{kMediaFrameRateDenumerator, rate.denominator},
                                              Field{kMediaFrameRate, rate.rate});
}

Result getCleanAperture(AttributeSetRef set, Rect& aperture)
{
    // Filled apart from the output, because readFields may set the width and then fail on the
    // height.
    Rect found;
    read(set, kVideoCleanApertureOriginX, found.x);
    read(set, kVideoCleanApertureOriginY, found.y);
    const Result result =
        readFields(set, Field{kVideoCleanApertureWidth, found.width}, Field{kVideoCleanApertureHeight, found.height});
    if (result == Result::Ok)
        aperture = found;
    return result;
}

Result setCleanAperture(AttributeSetRef set, const Rect& aperture)
{
    // The test for null comes first, as writeOrigin calls remove on the set without looking.
    if (!set || !writeOrigin(set, kVideoCleanApertureOriginX, aperture.x) ||
        !writeOrigin(set, kVideoCleanApertureOriginY, aperture.y))
        return Result::False;
    return writeFields(set, Field{kVideoCleanApertureWidth, aperture.width},
                       Field{kVideoCleanApertureHeight, aperture.height});
}

Result setVideoStreamFile(AttributeSetRef set, IMediaSource* source)
{
    if (!source)
        return Result::False;
    // A host may write nothing, or fill the buffer to its end.
    char16_t text[kPathBufferUnits]{};
    source->getStreamFileText(text);
    text[kPathBufferUnits - 1] = 0;
    // The type is named because the array would otherwise be taken as a pointer to writable
    // char16_t. The local buffer may end here, since the set copies texts.
    return write<const char16_t*>(set, kVideoStreamFile, text);
}

// Only entries of `first` are looked up, so a key that `second` lacks or hides is no difference. A
// width of 1920 with a height of 1080 matches a set that has just that width, but not one with a
// width of 1280.
bool matches(AttributeSetRef first, AttributeSetRef second)
{
    if (!first || !second)
        return true;
    return forEachMediaAttribute(first, [&](const AttributeVisit& entry) {
        AttributeValue other;
        return (entry.flags & AttributeFlags::kHidden) || second->get(entry.key, &other) != Result::Ok ||
               isSame(*entry.value, other);
    });
}

} // namespace Tollerwyn::Video::MediaAttr
