/*
 * Creates attribute stores and media types, and provides the helpers that read attributes with a
 * fallback or as a pair. Sizes and ratios share one packing, with the first number in the upper
 * half of a UINT64.
 */
#include "platform/linux/standins/media_foundation/attribute_store.h"

using Tollerwyn::Platform::makeComObject;
using Tollerwyn::Platform::StandIn::AttributeStore;

HRESULT MFCreateAttributes(IMFAttributes** attributes, UINT32)
{
    return makeComObject<AttributeStore<IMFAttributes>>().copyTo(attributes);
}

HRESULT MFCreateMediaType(IMFMediaType** type)
{
    // IMFAttributes is listed as well, besides being the base of IMFMediaType.
    return makeComObject<AttributeStore<IMFMediaType, IMFAttributes>>().copyTo(type);
}

UINT32 MFGetAttributeUINT32(IMFAttributes* attributes, REFGUID key, UINT32 fallback)
{
    UINT32 value = 0;
    return SUCCEEDED(attributes->GetUINT32(key, &value)) ? value : fallback;
}

// On failure both outputs keep their old values.
HRESULT MFGetAttributeSize(IMFAttributes* attributes, REFGUID key, UINT32* width, UINT32* height)
{
    UINT64 pair = 0;
    const HRESULT result = attributes->GetUINT64(key, &pair);
    if (SUCCEEDED(result)) {
        *width = static_cast<UINT32>(pair >> 32);
        *height = static_cast<UINT32>(pair);
    }
    return result;
}

HRESULT MFSetAttributeSize(IMFAttributes* attributes, REFGUID key, UINT32 width, UINT32 height)
{
    // Widening before the shift keeps the upper half: 1920 x 1080 becomes 0x0000078000000438.
    return attributes->SetUINT64(key, UINT64{width} << 32 | height);
}

HRESULT MFGetAttributeRatio(IMFAttributes* attributes, REFGUID key, UINT32* numerator, UINT32* denominator)
{
    return MFGetAttributeSize(attributes, key, numerator, denominator);
}

HRESULT MFSetAttributeRatio(IMFAttributes* attributes, REFGUID key, UINT32 numerator, UINT32 denominator)
{
    return MFSetAttributeSize(attributes, key, numerator, denominator);
}
