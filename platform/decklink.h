#pragma once

// The interfaces of the DeckLink driver: the vendor's, if the build was given their SDK, or else our own.
#include "platform/com.h"

#ifdef MORVELT_DECKLINK_SDK
#include <DeckLinkAPI_h.h>
#else
#include "platform/decklink/driver_api.h"
#endif

MORVELT_COM_ID(IDeckLinkDeviceNotificationCallback, "4997053B-0ADF-4CC8-AC70-7A50C4BE728F");
MORVELT_COM_ID(IDeckLinkDiscovery, "CDBF631C-BC76-45FA-B44D-C55059BC6101");
MORVELT_COM_ID(IDeckLinkOutput, "BE2D9020-461E-442F-84B7-E949CB953B9D");
MORVELT_COM_ID(IDeckLinkProfileAttributes, "17D4BF8E-4911-473A-80A0-731CF6FF345B");
MORVELT_COM_ID(IDeckLinkStatus, "5F558200-4028-49BC-BEAC-DB3FA4A96E46");
MORVELT_COM_ID(IDeckLinkVideoFrame, "3F716FE0-F023-4111-BE5D-EF4414C05B17");
MORVELT_COM_ID(IDeckLinkVideoOutputCallback, "20AA5225-1958-47CB-820B-80A8D521A6EE");

namespace Tollerwyn::Platform {

/// The class to create for IDeckLinkDiscovery.
#ifdef MORVELT_DECKLINK_SDK
inline constexpr GUID kDeckLinkDiscoveryClass = makeGuid("22FBFC33-8D07-495C-A5BF-DAB5EA9B82DB");
#else
// Our declarations lack the driver's table order, so they must never meet a real driver. Only the simulated one
// registers this id.
inline constexpr GUID kDeckLinkDiscoveryClass = makeGuid("6C0F3E52-91B7-4D4A-A6E8-3D27C5F01B94");
#endif

} // namespace Tollerwyn::Platform
