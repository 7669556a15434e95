#pragma once

#include "core/source/common/attribute_set.h"
#include "morvelt/codec_ids.h"

#include <string_view>

namespace Tollerwyn::Video {

/// Who read or decoded a stream.
struct ComponentInfo {
    const char* vendorName;
    const char* sdkName;
    const char* sdkVersion;
};

/// A new set that holds the three texts; null if one could not be stored.
IPtr<IMediaAttributes> createComponentInfoAttributes(const ComponentInfo& info);

/// Whether `from` has the key.
bool copyAttribute(const char* key, AttributeSetRef from, AttributeSetRef to);
/// Answers the value, or 0 if there is no integer.
int32_t copyIntegerAttribute(const char* key, AttributeSetRef from, AttributeSetRef to);
/// The track list under that key, or null.
IPtr<IMediaTrackList> getAttributeObject(const char* key, AttributeSetRef set);

/// A terminated text, which is empty for a codec without a name.
std::u16string_view codecDisplayName(CodecId codec);
/// Names in `to` the codec that `from` has the id of. Without an id it does nothing, and answers Ok.
Result setCodecNameAttributes(AttributeSetRef from, AttributeSetRef to);

// `source` is a reader's media info: stream counts, file and track lists.

/// Describes the file, and its first video track, in one flat set.
Result buildVideoMediaInfo(AttributeSetRef source, AttributeSetRef target);
/// Completes the first video track's own set with what is known of the file, and answers that set, or null.
IPtr<IMediaAttributes> buildStreamMediaInfo(AttributeSetRef source);

} // namespace Tollerwyn::Video
