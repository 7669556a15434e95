#pragma once

#include "base/domain.h"

namespace Tollerwyn::Video {

struct IGraphicsProvider;

/// What the engine's services have around them.
struct IEnvironment {
    static constexpr const char* kTypeName = "Video::IEnvironment";

    /// Borrowed.
    virtual IGraphicsProvider* getGraphicsProvider() = 0;
    virtual ~IEnvironment() = default;
};

/// The registry from whose params the engine's services are made. It is an entry of the module's domain.
class DomainContext final : public Core::Domain {
public:
    static constexpr const char* kTypeName = "Video::IDomainContext";

    DomainContext() : Domain(IEnvironment::kTypeName) {}

    /// Borrowed; null while the context is stopped.
    IGraphicsProvider* getGraphicsProvider() const;
};

/// The context among the entries of a module domain. If there is none, one is entered, not yet started.
DomainContext& getOrCreateDomainContext(Core::EntryMap& moduleEntries);

/// Follows the domain context of a module domain, and is empty once that has stopped. A copy subscribes anew. Any
/// thread may make and destroy slots while the module is neither starting nor stopping.
class DomainContextSlot {
public:
    /// Null gives an empty slot.
    explicit DomainContextSlot(Core::Registry* moduleDomain = nullptr);
    DomainContextSlot(const DomainContextSlot& other) : DomainContextSlot(other.source_) {}
    DomainContextSlot& operator=(const DomainContextSlot&) = delete;
    ~DomainContextSlot();

    DomainContext* context() const { return context_; }
    Core::Registry* source() const { return source_; }

private:
    static void onChange(void* slot, void* object, bool cleared);

    DomainContext* context_ = nullptr;
    Core::Registry* source_;
};

} // namespace Tollerwyn::Video
