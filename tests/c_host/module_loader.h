/* Loads a module and finds its exports, as the system's loader offers it. */
#pragma once

void* openModule(const char* path);
/* Null if the module does not export that name. */
void (*findExport(void* module, const char* name))(void);
void closeModule(void* module);
