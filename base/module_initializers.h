#pragma once

#include <cstdint>

namespace Tollerwyn {

/// Work for the module's start or stop. Lower priorities run first, equal ones in the order they were added.
struct ModuleInitializer {
    const void* tag = nullptr;
    uint32_t priority = 0;
    bool (*function)() = nullptr;
};

/// The two lists that start and stop work off. Each record runs once.
namespace ModuleInitializers {

void addInitializer(const ModuleInitializer& record);
void addTerminator(const ModuleInitializer& record);
/// A record for which the filter answers false is skipped.
void setFilter(bool (*filter)(const ModuleInitializer& record));

/// Runs the initializers up to that priority; the others wait for a later call. A failure drops them all.
bool runInit(uint32_t maximumPriority);
/// Runs the terminators if runInit() has been called, whatever they answer.
bool runExit();
void clear();

} // namespace ModuleInitializers

} // namespace Tollerwyn
