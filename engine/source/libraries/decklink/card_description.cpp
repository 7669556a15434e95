/*
 * Turns what a DeckLink card reports through its COM interfaces into a CardDescription.
 * describeCard walks the card's display modes, and addFormatsOf tries each of them in the offered
 * pixel formats, so one display mode can give up to three entries. The key from deckLinkModeId
 * ties the parts together: record puts it on an entry for the host, and the preferred mode is such
 * a key too.
 */
#include "engine/source/libraries/decklink/card_description.h"

#include "base/text_conversion.h"
#include "core/source/common/pixel_format_table.h"

#include <algorithm>
#include <optional>

namespace Tollerwyn::Video {

namespace {

using Platform::ComPtr;

struct OfferedFormat {
    BMDPixelFormat format;
    PixelFormat hostFormat;
    const char* label;
};

// The order matters: a display mode's entries are added in this order, and
// DeckLinkVideoOutput::initialize falls back to the first entry left with the preferred display
// mode, whatever its pixel format.
constexpr OfferedFormat kOfferedFormats[] = {
    {bmdFormat8BitYUV, PixelFormat::Uyvy, "8-Bit Y'CbCr"},
    {bmdFormat8BitBGRA, PixelFormat::Bgra, "8-Bit RGB"},
    {bmdFormat10BitYUV, PixelFormat::V210, "10-Bit Y'CbCr"},
};

struct ColorSpace {
    const char* label = "";
    ColorCodes codes;
};

ColorSpace colorSpaceOf(IDeckLinkDisplayMode& mode)
{
    const auto all = [](uint8_t code) {
        return ColorCodes{ColorPrimaries{code}, ColorTransfer{code}, ColorMatrixCode{code}};
    };
    const BMDDisplayModeFlags flags = mode.GetFlags();
    if (flags & bmdDisplayModeColorspaceRec2020)
        return {"BT2020", {ColorPrimaries::Bt2020, ColorTransfer::Bt709, ColorMatrixCode::Bt2020}};
    if (flags & bmdDisplayModeColorspaceRec709)
        return {"BT709", {ColorPrimaries::Bt709, ColorTransfer::Bt709, ColorMatrixCode::Bt709}};
    if (!(flags & bmdDisplayModeColorspaceRec601))
        return {};
    constexpr uint8_t k525Lines = 6;
    constexpr uint8_t k625Lines = 5;
    const long height = mode.GetHeight();
    // One number serves as primaries, transfer and matrix code. 480 lines give 6; 576 leaves 96
    // when divided by 480, so it goes on to the second test and gives 5. A height that fits
    // neither keeps the BT601 label with default codes.
    return {"BT601", height % 480 == 0 ? all(k525Lines) : height % 576 == 0 ? all(k625Lines) : ColorCodes{}};
}

FieldDominance fieldDominanceOf(IDeckLinkDisplayMode& mode)
{
    switch (mode.GetFieldDominance()) {
    case bmdLowerFieldFirst:
        return FieldDominance::LowerFieldFirst;
    case bmdUpperFieldFirst:
        return FieldDominance::UpperFieldFirst;
    case bmdProgressiveFrame:
        return FieldDominance::Progressive;
    case bmdProgressiveSegmentedFrame:
        return FieldDominance::SegmentedFrame;
    default:
        return FieldDominance::Unknown;
    }
}

template <class Object>
std::optional<std::u16string> nameOf(Object& object, HRESULT (Object::*getName)(BSTR*))
{
    // The callee allocates the string and the caller has to free it. SysStringLen gives 0 for a
    // null BSTR, so a success without a string becomes an empty name, while a failure becomes
    // nullopt and lets the caller choose a substitute.
    BSTR text = nullptr;
    if (FAILED((object.*getName)(&text)))
        return std::nullopt;
    std::u16string name(text, text + SysStringLen(text));
    SysFreeString(text);
    return name;
}

/// 0 if the card does not say.
template <class Interface, class Id>
int64_t readInteger(IDeckLink& device, Id id)
{
    const auto source = ComPtr<IDeckLink>(&device).as<Interface>();
    LONGLONG value = 0;
    return source && SUCCEEDED(source->GetInt(id, &value)) ? value : 0;
}

bool canShow(IDeckLinkOutput& output, BMDDisplayMode mode, BMDPixelFormat format)
{
    BMDDisplayMode actual = bmdModeUnknown;
    BOOL supported = false;
    return output.DoesSupportVideoMode(bmdVideoConnectionUnspecified, mode, format, bmdNoVideoOutputConversion,
                                       bmdSupportedVideoModeDefault, &actual, &supported) == S_OK &&
           supported && actual != bmdModeUnknown;
}

void addFormatsOf(IDeckLinkDisplayMode& mode, IDeckLinkOutput& output, std::vector<DeckLinkModeInfo>& modes)
{
    const BMDDisplayMode code = mode.GetDisplayMode();
    BMDTimeValue duration = 0;
    BMDTimeScale scale = 0;
    mode.GetFrameRate(&duration, &scale);
    // DeckLinkModeInfo promises a positive duration and scale. The count runs before any format of
    // this mode is added, so it drops a display mode that the iterator repeats, but not the second
    // and third format of one.
    if (duration <= 0 || scale <= 0 || std::ranges::count(modes, code, &DeckLinkModeInfo::displayMode) != 0)
        return;

    const std::string name = wideToUtf8(nameOf(mode, &IDeckLinkDisplayMode::GetName).value_or(u""));
    const Size size{static_cast<int32_t>(mode.GetWidth()), static_cast<int32_t>(mode.GetHeight())};
    const ColorSpace color = colorSpaceOf(mode);
    for (const auto& [format, hostFormat, formatLabel] : kOfferedFormats) {
        if (!canShow(output, code, format))
            continue;
        const std::string label =
            formatString("%s - %s %s, %dx%d", name.c_str(), formatLabel, color.label, size.width, size.height);
        modes.push_back(
            {utf8ToWide(label), code, format, hostFormat, size, duration, scale, fieldDominanceOf(mode), color.codes});
    }
}

} // namespace

DisplayMode DeckLinkModeInfo::record() const
{
    return {.key = deckLinkModeId(displayMode, pixelFormat),
            .label = {label.c_str(), label.size()},
            .size = size,
            .frameDuration = static_cast<uint32_t>(frameDuration),
            .timeScale = static_cast<uint32_t>(timeScale),
            .row = pixelFormatRowForCode(hostFormat),
            .fieldDominance = fieldDominance,
            .colorCodes = colorCodes};
}

Uid deckLinkModeId(BMDDisplayMode displayMode, BMDPixelFormat pixelFormat)
{
    const auto format = static_cast<uint32_t>(pixelFormat);
    // 8-bit Y'CbCr, 0x32767579, splits into 0x3276 and 0x7579. The display mode must stay in
    // Data1, where DeckLinkVideoOutput::initialize reads it back, and the layout must stay as it
    // is because hosts store these keys.
    return std::bit_cast<Uid>(GUID{displayMode, static_cast<uint16_t>(format >> 16), static_cast<uint16_t>(format)});
}

CardDescription describeCard(IDeckLink& device, IDeckLinkOutput& output)
{
    CardDescription card{nameOf(device, &IDeckLink::GetDisplayName).value_or(u"Decklink Output"),
                         readInteger<IDeckLinkProfileAttributes>(device, BMDDeckLinkMinimumPrerollFrames)};
    ComPtr<IDeckLinkDisplayModeIterator> iterator;
    if (FAILED(output.GetDisplayModeIterator(iterator.put())) || !iterator)
        return card;
    for (ComPtr<IDeckLinkDisplayMode> mode; iterator->Next(mode.put()) == S_OK && mode;)
        addFormatsOf(*mode, output, card.modes);

    const int64_t format = readInteger<IDeckLinkStatus>(device, bmdDeckLinkStatusLastVideoOutputPixelFormat);
    const int64_t mode = readInteger<IDeckLinkStatus>(device, bmdDeckLinkStatusCurrentVideoOutputMode);
    // A format that cannot be read arrives as 0 and is replaced, so that the key still names a
    // pixel format; the display mode has no such substitute.
    card.preferredMode = deckLinkModeId(static_cast<BMDDisplayMode>(mode),
                                        format == 0 ? bmdFormat8BitYUV : static_cast<BMDPixelFormat>(format));
    return card;
}

} // namespace Tollerwyn::Video
