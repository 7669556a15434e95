#pragma once

#include "base/lock.h"
#include "engine/source/output/output_interfaces.h"
#include "morvelt/implements.h"

#include <optional>
#include <string>
#include <vector>

namespace Tollerwyn::Video {

/// The id of every player's own output for renders on request. The ids that outputs are given otherwise skip it, or
/// a view would be taken for that output.
inline constexpr uint64_t kRenderOutputId = 999;

/// The identity and the settings of one place where video is shown. It starts disabled. Any thread may call it.
///
/// Enabling, mode selection and a change of source exclude each other: their hooks and notifications run under the
/// output's change lock, so do not start one while holding a lock that the manager's listeners take. The getters never
/// wait for that lock.
class VideoOutputBase : public Implements<IVideoOutputLink, IVideoOutputSettings, IVideoOutputProperties> {
public:
    /// Without an id it gets the next of the process, never kRenderOutputId.
    explicit VideoOutputBase(OutputKind kind = OutputKind::Render, std::optional<uint64_t> id = {});

    /// The label is borrowed for the life of the output.
    void addMode(const DisplayMode& mode);
    void removeModeAt(int32_t index);
    bool setName(std::u16string_view name);
    void setKind(OutputKind kind) { kind_ = kind; }
    /// In whole milliseconds.
    double getOffsetSeconds();

    void setSource(IOutputManager* manager) override;

    Result getAttribute(const char* key, AttributeValue* value) override;
    Result setAttribute(const char* key, const AttributeValue* value) override;
    int32_t getModeCount() override;
    const char16_t* getModeLabelAt(int32_t index) override;
    Result selectModeAt(int32_t index) override;
    int32_t getCurrentModeIndex() override;
    Result setEnabled(bool enabled) override;
    bool isEnabled() override { return enabled_; }
    void setSizeTarget(IViewSizeTarget* target) override;
    OutputKind getKind() override { return kind_; }

    uint64_t getId() override { return id_; }
    bool getName(Text16* name) override;
    bool setName(const Text16* name) override;
    bool getFrameSize(Size*) override { return false; }
    bool trySetEnabled(bool enabled) override { return setEnabled(enabled) == Result::Ok; }
    double getExtraDelay() override { return 0; }
    double getMilliSecondOffset() override { return milliSecondOffset_; }
    bool setMilliSecondOffset(double offset) override;
    IRendererHandle* createRendererHandle() override { return nullptr; }
    bool requestRedraw() override { return false; }
    const ColorCodes* getColourDescription() override;
    bool setColourDescription(const ColorCodes* codes) override;
    const ColorCodes* getSinkColourDescription() override;
    bool forEachMode(void* context, ModeVisitor visit) override;
    bool getCurrentModeKey(Uid* key) override;
    bool selectMode(const Uid* key) override;
    bool getModeInfo(const Uid* key, DisplayMode* mode) override;

protected:
    /// The manager that lists the output, or null.
    IOutputManager* source() const { return source_; }

    /// Each carries out its change, or refuses it.
    virtual bool canSetEnabled(bool /*enabled*/) { return true; }
    virtual bool canSelectMode(const DisplayMode& /*mode*/) { return true; }
    virtual bool canSetColourDescription(const ColorCodes* /*codes*/) { return true; }
    virtual ColorCodes querySinkColourDescription() { return {}; }
    /// Called with the new offset, before the manager hears of it.
    virtual void applyMilliSecondOffset(double /*offset*/) {}

    /// Disables the output while the derived class's hooks still exist.
    void destroy() override;

private:
    std::optional<DisplayMode> modeAt(int32_t index);
    int32_t indexOfMode(const Uid& key);

    const uint64_t id_;
    std::atomic<OutputKind> kind_;
    std::atomic<IOutputManager*> source_ = nullptr;
    std::atomic<double> milliSecondOffset_ = 0;
    std::atomic<bool> enabled_ = false;
    FLock changeLock_;

    FLock fieldLock_; ///< Nothing is called under it.
    std::u16string name_;
    std::vector<DisplayMode> modes_;
    std::optional<Uid> currentModeKey_;
    std::optional<ColorCodes> colorCodes_;
    std::optional<ColorCodes> sinkColorCodes_;
};

} // namespace Tollerwyn::Video
