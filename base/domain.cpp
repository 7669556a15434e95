#include "base/domain.h"

#include <atomic>

namespace Tollerwyn::Core {

namespace {
std::atomic<DomainHolder*> currentHolder{nullptr};
}

Domain::~Domain()
{
    Domain::stop();
}

bool Domain::start(Completion& completion, DomainHandle environment)
{
    started_ = true;
    setEnvironment(std::move(environment));
    return initializer_ && initializer_(getEntryMap(), completion);
}

bool Domain::stop()
{
    if (!std::exchange(started_, false))
        return false;
    bool result = true;
    if (terminator_)
        result = terminator_(getEntryMap());
    else
        getEntryMap().clear();
    setEnvironment(environmentProvider_ ? environmentProvider_() : DomainHandle());
    return result;
}

void Domain::setEnvironment(DomainHandle environment)
{
    if (environment.entry().object)
        getEntryMap().setEntry(std::move(environment));
    else
        getEntryMap().removeEntry(environmentName_);
}

Domain& DomainHolder::get()
{
    if (!domain_)
        domain_ = create();
    return *domain_;
}

DomainHolder* DomainHolder::current()
{
    return currentHolder;
}

void DomainHolder::setCurrent(DomainHolder* holder)
{
    currentHolder = holder;
}

} // namespace Tollerwyn::Core
