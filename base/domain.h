#pragma once

#include "base/registry.h"

namespace Tollerwyn::Core {

/// A registry that is filled when it starts and emptied when it stops, any number of times.
class Domain : public Registry {
public:
    /// An initializer may set this to work that the caller of start() runs afterwards.
    using Completion = std::function<void()>;
    using Initializer = std::function<bool(EntryMap& entries, Completion& completion)>;
    using Terminator = std::function<bool(EntryMap& entries)>;
    using EnvironmentProvider = std::function<DomainHandle()>;

    /// The environment is an entry of that name.
    explicit Domain(const char* environmentName = "Core::INoEnvironment") : environmentName_(environmentName) {}
    ~Domain() override;

    /// Counts as started even if it answers false. The environment is empty, or has the domain's environment name.
    bool start(Completion& completion, DomainHandle environment = {});
    /// Without a terminator it clears the entries. False if not started.
    bool stop() override;
    bool isStarted() const { return started_; }
    void* getEnvironment() const { return lookup(environmentName_).object; }

    void setInitializer(Initializer initializer) { initializer_ = std::move(initializer); }
    void setTerminator(Terminator terminator) { terminator_ = std::move(terminator); }
    /// Gives the environment that the domain has while it is stopped.
    void setEnvironmentProvider(EnvironmentProvider provider) { environmentProvider_ = std::move(provider); }

private:
    void setEnvironment(DomainHandle environment);

    const char* environmentName_;
    bool started_ = false;
    Initializer initializer_;
    Terminator terminator_;
    EnvironmentProvider environmentProvider_;
};

/// Owns a domain, which it makes on first use.
class DomainHolder {
public:
    virtual ~DomainHolder() = default;

    Domain& get();

    /// The holder of the module's domain; null while the module is stopped.
    static DomainHolder* current();
    static void setCurrent(DomainHolder* holder);

protected:
    virtual std::unique_ptr<Domain> create() { return std::make_unique<Domain>(); }

private:
    std::unique_ptr<Domain> domain_;
};

/// The borrowed entry of that interface in the module's domain, or null.
template <class Interface>
Interface* lookupInCurrentDomain()
{
    DomainHolder* holder = DomainHolder::current();
    return holder ? holder->get().lookup<Interface>() : nullptr;
}

} // namespace Tollerwyn::Core
