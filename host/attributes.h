#pragma once

#include "morvelt/implements.h"
#include "morvelt/player.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Tollerwyn::Host {

using namespace Video;

/// Zero for a missing key, as for a value of another kind.
int64_t integerOf(IMediaAttributes& attributes, const char* key);
double doubleOf(IMediaAttributes& attributes, const char* key);
/// Empty for a missing key, as for a value of another kind.
std::string text8Of(IMediaAttributes& attributes, const char* key);

/// The host's own attribute set. It holds numbers only, which is all that preferences and saved state need.
class NumberAttributes final : public Implements<IMediaAttributes> {
public:
    using Number = std::variant<int64_t, double>;

    void put(const std::string& key, Number number) { entries_[key].number = number; }

    bool contains(const char* key) override { return entries_.contains(key); }
    Result get(const char* key, AttributeValue* value) override;
    Result set(const char* key, const AttributeValue* value, uint32_t flags) override;
    Result remove(const char* key) override;
    int32_t count() override { return static_cast<int32_t>(entries_.size()); }
    const char* keyAt(int32_t index) override;
    const char* getAt(int32_t index, uint32_t* flags, AttributeValue* value) override;
    Result getFlags(const char* key, uint32_t* flags) override;
    Result setFlags(const char* key, uint32_t flags) override;

private:
    struct Entry {
        Number number;
        uint32_t flags = AttributeFlags::kNone;
    };

    std::map<std::string, Entry> entries_;
};

/// The user's preferences for the player, for one thread.
class Preferences final : public Implements<IAttributesContainer> {
public:
    /// The position is a fraction of the picture's width and height.
    void setTimeCode(bool shown, PointF position = {0.5, 1.0 / 30});

    IMediaAttributes* getAttributes() override { return attributes_.get(); }
    Result notifyChanged() override;
    void addListener(IAttributesListener* listener) override { listeners_.push_back(listener); }
    void removeListener(IAttributesListener* listener) override { std::erase(listeners_, listener); }

private:
    IPtr<NumberAttributes> attributes_ = makeObject<NumberAttributes>();
    std::vector<IAttributesListener*> listeners_;
};

} // namespace Tollerwyn::Host
