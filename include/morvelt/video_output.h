#pragma once

#include "morvelt/attribute_value.h"
#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

struct IRendererHandle;

enum class OutputKind : uint32_t { Render = 0, DeckLink = 1, View = 2 };

enum class FieldDominance : uint32_t {
    Unknown = 0,
    Progressive = 2,
    SegmentedFrame = 3,
    LowerFieldFirst = 4,
    UpperFieldFirst = 5,
};

/// Borrowed UTF-16 text; the length counts units.
struct Text16 {
    const char16_t* text = nullptr;
    uint64_t length = 0;
};
static_assert(sizeof(Text16) == 16);

/// One way in which a card can send pictures. The label lives as long as the output.
struct DisplayMode {
    Uid key;
    Text16 label;
    Size size;
    uint32_t frameDuration = 0;
    uint32_t timeScale = 0;
    PixelRow row = PixelRow::Bgra;
    FieldDominance fieldDominance = FieldDominance::Unknown;
    ColorCodes colorCodes;
    uint32_t padding = 0;
    double reserved = 0;
};
static_assert(sizeof(DisplayMode) == 72);

/// Told the display size of the pictures that a view shows, on the thread that draws them.
struct IViewSizeTarget : IUnknown {
    virtual void setViewSize(int32_t width, int32_t height) = 0;
};

/// An output as a settings page sees it.
struct IVideoOutputSettings : IUnknown {
    static constexpr InterfaceId<IVideoOutputSettings> iid{"DC5E5722-80B9-41A0-B6F4-F82B43505917"};

    /// The keys are "VideoOutputName", "VideoOutputWidth", "VideoOutputHeight" and "MilliSecondOffset".
    virtual Result getAttribute(const char* key, AttributeValue* value) = 0;
    virtual Result setAttribute(const char* key, const AttributeValue* value) = 0;
    virtual int32_t getModeCount() = 0;
    virtual const char16_t* getModeLabelAt(int32_t index) = 0;
    virtual Result selectModeAt(int32_t index) = 0;
    /// -1 for none.
    virtual int32_t getCurrentModeIndex() = 0;
    virtual Result setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
    /// Borrowed until it is replaced or set to null.
    virtual void setSizeTarget(IViewSizeTarget* target) = 0;
    virtual OutputKind getKind() = 0;
};

/// An output as the engine and other modules see it.
struct IVideoOutputProperties : IUnknown {
    static constexpr InterfaceId<IVideoOutputProperties> iid{"F6EA2CB1-700C-41E0-95CE-8BAC8C4346B4"};

    /// Answers false to end the walk.
    using ModeVisitor = bool (*)(void* context, const DisplayMode* mode);

    virtual uint64_t getId() = 0;
    virtual bool getName(Text16* name) = 0;
    /// Whether the name changed.
    virtual bool setName(const Text16* name) = 0;
    virtual OutputKind getKind() = 0;
    virtual bool getFrameSize(Size* size) = 0;
    virtual bool isEnabled() = 0;
    /// True where IVideoOutputSettings::setEnabled answers Ok.
    virtual bool trySetEnabled(bool enabled) = 0;
    /// The milliseconds by which the output's own hardware delays a picture.
    virtual double getExtraDelay() = 0;
    virtual double getMilliSecondOffset() = 0;
    virtual bool setMilliSecondOffset(double offset) = 0;
    /// Owned, or null.
    virtual IRendererHandle* createRendererHandle() = 0;
    virtual bool requestRedraw() = 0;
    /// Null unless one was set.
    virtual const ColorCodes* getColourDescription() = 0;
    virtual bool setColourDescription(const ColorCodes* codes) = 0;
    virtual const ColorCodes* getSinkColourDescription() = 0;
    virtual bool forEachMode(void* context, ModeVisitor visit) = 0;
    virtual bool getCurrentModeKey(Uid* key) = 0;
    virtual bool selectMode(const Uid* key) = 0;
    virtual bool getModeInfo(const Uid* key, DisplayMode* mode) = 0;
};

/// Told of outputs that come and go, also on a card driver's thread. The module holds no reference to it.
struct IOutputObserver : IUnknown {
    virtual void outputAdded(IVideoOutputProperties* output) = 0;
    virtual void outputRemoved(IVideoOutputProperties* output) = 0;
};

/// Answers false to end the walk.
using OutputVisitor = bool (*)(void* context, IVideoOutputProperties* output);

struct IEmbeddedView;

/// Asks for a view together with its output.
struct ViewRequest {
    Size size;
    /// The output's name, or null.
    const char16_t* name = nullptr;
    uint64_t reserved = 0;
    OutputKind kind = OutputKind::View;
};
static_assert(sizeof(ViewRequest) == 32);

/// Both pointers are owned.
struct ViewResult {
    IVideoOutputProperties* output = nullptr;
    IEmbeddedView* view = nullptr;
    Result result = Result::Failed;
};
static_assert(sizeof(ViewResult) == 24);

} // namespace Tollerwyn::Video
