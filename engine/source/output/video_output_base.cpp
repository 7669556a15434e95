/*
 * Keeps an output's name, offset, colours, display modes and enabled state, and tells its manager
 * when they matter to others. Changes of enabled state and mode run under the change lock from the
 * first check to the last notice, while the field lock covers only short reads and writes. Derived
 * classes take part through hooks, asked before a change is stored or told of it after. Both locks
 * must be re-entrant, as methods that hold one call others that take it.
 */
#include "engine/source/output/video_output_base.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Tollerwyn::Video {

namespace {

constexpr std::string_view kNameKey = "VideoOutputName";
constexpr std::string_view kWidthKey = "VideoOutputWidth";
constexpr std::string_view kHeightKey = "VideoOutputHeight";
constexpr std::string_view kOffsetKey = "MilliSecondOffset";

constexpr double kLargestOffset = 250.0;
/// With a card's latency on top, the outputs' delays then spread over less than the preload's ring can serve.
constexpr double kSmallestOffset = -500.0;

std::atomic<uint64_t> lastOutputId = 0;

uint64_t nextOutputId()
{
    // Ids count from 1, and 0 is left for a sink without an output. The render output's id is
    // skipped: whoever draws it takes the next number instead.
    const uint64_t id = ++lastOutputId;
    return id == kRenderOutputId ? ++lastOutputId : id;
}

int64_t wholeMilliseconds(double offset)
{
    // The small addition keeps a value such as 41.9999 at 42 instead of 41. Apart from that it
    // rounds down, also below zero: 41.5 gives 41 and -0.5 gives -1.
    return static_cast<int64_t>(std::max(std::floor(offset + 0.001), static_cast<double>(INT64_MIN)));
}

Result answer(AttributeValue& value, int64_t integer)
{
    value.clear();
    value.type = AttributeValue::kInteger;
    value.integer = integer;
    return Result::Ok;
}

} // namespace

VideoOutputBase::VideoOutputBase(OutputKind kind, std::optional<uint64_t> id)
    : id_(id ? *id : nextOutputId()), kind_(kind)
{}

void VideoOutputBase::destroy()
{
    // Done here and not in a destructor, where the hooks of derived classes could no longer be
    // reached.
    setEnabled(false);
    Implements::destroy();
}

void VideoOutputBase::setSource(IOutputManager* manager)
{
    const FGuard guard(changeLock_);
    // Another thread may have enabled the output again while it was being removed.
    if (!manager && source())
        setEnabled(false);
    // Cleared only after the disabling above, which still needs the old manager to pass the news
    // on.
    source_ = manager;
}

Result VideoOutputBase::getAttribute(const char* key, AttributeValue* value)
{
    if (!key || !value)
        return Result::InvalidArgument;
    if (key == kNameKey) {
        value->clear();
        const FGuard guard(fieldLock_);
        value->type = AttributeValue::kText16;
        value->text16 = name_.c_str();
        return Result::Ok;
    }
    if (key == kOffsetKey)
        return answer(*value, wholeMilliseconds(getMilliSecondOffset()));
    // The size is the manager's view size, not that of a sink, so without a manager both keys go
    // unanswered.
    if (IOutputManager* manager = source(); manager && (key == kWidthKey || key == kHeightKey)) {
        const Size size = manager->getViewSize();
        return answer(*value, key == kWidthKey ? size.width : size.height);
    }
    return Result::False;
}

Result VideoOutputBase::setAttribute(const char* key, const AttributeValue* value)
{
    if (!key || !value)
        return Result::InvalidArgument;
    return guarded(Result::Failed, [&] {
        if (key == kNameKey && value->asText16())
            setName(value->asText16());
        else if (key == kOffsetKey)
            setMilliSecondOffset(static_cast<double>(value->asInteger()));
        else
            return Result::False;
        return Result::Ok;
    });
}

bool VideoOutputBase::getName(Text16* name)
{
    const FGuard guard(fieldLock_);
    if (name)
        *name = {name_.c_str(), name_.size()};
    return name != nullptr;
}

bool VideoOutputBase::setName(const Text16* name)
{
    return name && name->text && guarded(false, [&] { return setName({name->text, name->length}); });
}

bool VideoOutputBase::setName(std::u16string_view name)
{
    const FGuard guard(fieldLock_);
    // False also means that nothing changed, so a caller can tell a real renaming from a repeated
    // one.
    if (name_ == name)
        return false;
    name_ = name;
    return true;
}

Result VideoOutputBase::setEnabled(bool enabled)
{
    return guarded(Result::Failed, [&] {
        const FGuard guard(changeLock_);
        // A repeated state ends here before the hook is asked, so a sink hears only of real
        // changes.
        if (enabled == enabled_ || !canSetEnabled(enabled))
            return Result::False;
        // Stored before the notices, so that a listener who asks the output back gets the new
        // state.
        enabled_ = enabled;
        if (IOutputManager* manager = source()) {
            manager->outputEnabledChanged(*this, enabled);
            if (enabled)
                manager->notifyOutputsChanged();
        }
        return Result::Ok;
    });
}

void VideoOutputBase::setSizeTarget(IViewSizeTarget* target)
{
    if (IOutputManager* manager = source())
        manager->setSizeTarget(target);
}

double VideoOutputBase::getOffsetSeconds()
{
    // Uses the same whole milliseconds as the attribute: an offset of 40.7 ms gives 0.04 s.
    return static_cast<double>(wholeMilliseconds(getMilliSecondOffset())) / 1000.0;
}

bool VideoOutputBase::setMilliSecondOffset(double offset)
{
    // The clamp below would let NaN through, and a comparison with it would never find the offset
    // unchanged.
    if (!std::isfinite(offset))
        return false;
    offset = std::clamp(offset, kSmallestOffset, kLargestOffset);
    // Compared after clamping: 300 is stored as 250, and a following 400 also becomes 250, so it
    // returns false and sends no notice.
    if (std::abs(offset - milliSecondOffset_) <= DBL_EPSILON)
        return false;
    milliSecondOffset_ = offset;
    // The offset is already stored, so a failure in the hook or in a notice does not undo it, and
    // the answer is still true.
    guarded([&] {
        applyMilliSecondOffset(offset);
        if (IOutputManager* manager = source()) {
            manager->notifyOffsetChanged(*this);
            manager->notifyOutputsChanged();
        }
    });
    return true;
}

const ColorCodes* VideoOutputBase::getColourDescription()
{
    const FGuard guard(fieldLock_);
    // Points into the output's own field, so it must not be kept across the next
    // `setColourDescription`.
    return colorCodes_ ? &*colorCodes_ : nullptr;
}

bool VideoOutputBase::setColourDescription(const ColorCodes* codes)
{
    // Asked before the field lock is taken, because the hook may call into a sink. A refusal
    // leaves the stored codes as they were.
    if (!canSetColourDescription(codes))
        return false;
    const FGuard guard(fieldLock_);
    colorCodes_ = codes ? std::optional(*codes) : std::nullopt;
    return true;
}

const ColorCodes* VideoOutputBase::getSinkColourDescription()
{
    const ColorCodes codes = querySinkColourDescription();
    const FGuard guard(fieldLock_);
    // The first answer is kept, so the pointer handed out here stays good; later calls return the
    // same codes even if the sink answers differently by then.
    if (!sinkColorCodes_)
        sinkColorCodes_ = codes;
    return &*sinkColorCodes_;
}

void VideoOutputBase::addMode(const DisplayMode& mode)
{
    const FGuard guard(fieldLock_);
    modes_.push_back(mode);
}

void VideoOutputBase::removeModeAt(int32_t index)
{
    const FGuard guard(fieldLock_);
    // The current mode is remembered by key, so removing an earlier one only shifts its index:
    // with the third of three modes current, removing the first turns index 2 into 1. If the
    // current mode itself goes, the index becomes -1.
    if (modeAt(index))
        modes_.erase(modes_.begin() + index);
}

int32_t VideoOutputBase::getModeCount()
{
    const FGuard guard(fieldLock_);
    return static_cast<int32_t>(modes_.size());
}

const char16_t* VideoOutputBase::getModeLabelAt(int32_t index)
{
    const std::optional<DisplayMode> mode = modeAt(index);
    return mode ? mode->label.text : nullptr;
}

int32_t VideoOutputBase::getCurrentModeIndex()
{
    const FGuard guard(fieldLock_);
    return currentModeKey_ ? indexOfMode(*currentModeKey_) : -1;
}

bool VideoOutputBase::getCurrentModeKey(Uid* key)
{
    const FGuard guard(fieldLock_);
    if (key)
        *key = currentModeKey_.value_or(Uid{});
    return key != nullptr;
}

bool VideoOutputBase::getModeInfo(const Uid* key, DisplayMode* mode)
{
    // An unknown key becomes index -1, for which `modeAt` is empty, so it needs no check of its
    // own.
    const std::optional<DisplayMode> found = key && mode ? modeAt(indexOfMode(*key)) : std::nullopt;
    if (found)
        *mode = *found;
    return found.has_value();
}

bool VideoOutputBase::forEachMode(void* context, ModeVisitor visit)
{
    // Each step takes a copy and frees the lock, so the visitor may change the list. If it removes
    // the mode it is shown, the next one moves into that place and is passed over. A null visitor
    // gives false, but an empty list gives true before the visitor is looked at.
    for (int32_t i = 0; const std::optional<DisplayMode> mode = modeAt(i); ++i) {
        if (!visit || !visit(context, &*mode))
            return false;
    }
    return true;
}

bool VideoOutputBase::selectMode(const Uid* key)
{
    return key && selectModeAt(indexOfMode(*key)) == Result::Ok;
}

Result VideoOutputBase::selectModeAt(int32_t index)
{
    return guarded(Result::Failed, [&] {
        const FGuard guard(changeLock_);
        const std::optional<DisplayMode> mode = modeAt(index);
        // The hook comes last, so a derived class is asked only about a mode that exists and is
        // not yet current.
        if (!mode || index == getCurrentModeIndex() || !canSelectMode(*mode))
            return Result::False;
        {
            // Freed again before the manager is called, so its listeners can read the fields from
            // another thread.
            const FGuard fields(fieldLock_);
            currentModeKey_ = mode->key;
        }
        // Listeners see an enabled output leave, and come back with its new mode.
        if (IOutputManager* manager = source()) {
            if (enabled_)
                manager->outputEnabledChanged(*this, false);
            // Sent between leaving and returning, when the new key is already stored. `enabled_`
            // stays true throughout, and `canSetEnabled` is not asked.
            manager->notifyOutputsChanged();
            if (enabled_)
                manager->outputEnabledChanged(*this, true);
        }
        return Result::Ok;
    });
}

std::optional<DisplayMode> VideoOutputBase::modeAt(int32_t index)
{
    const FGuard guard(fieldLock_);
    // Range check and copy happen under one lock, so the list cannot shrink between them.
    return index >= 0 && index < getModeCount() ? std::optional(modes_[index]) : std::nullopt;
}

int32_t VideoOutputBase::indexOfMode(const Uid& key)
{
    const FGuard guard(fieldLock_);
    const auto found = std::ranges::find(modes_, key, &DisplayMode::key);
    // With duplicate keys the first mode wins.
    return found == modes_.end() ? -1 : static_cast<int32_t>(found - modes_.begin());
}

} // namespace Tollerwyn::Video
