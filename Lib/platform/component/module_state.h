// How much of a module is still in use: live objects (every object and class factory it
// handed out, counted from construction to destruction) and server locks (LockServer).
// DllCanUnloadNow answers S_OK only when both are zero.
//
// The counters are per copy of this library: a module links its own copy, so they count
// exactly the objects of that module, whatever the host process has linked.
#pragma once

#include <cstdint>

#include "result.h"

namespace component {

void ModuleObjectCreated();
void ModuleObjectDestroyed();
void ModuleLock();
void ModuleUnlock();  // never below zero
std::int32_t ModuleLiveObjects();
std::int32_t ModuleLocks();
HRESULT ModuleCanUnloadNow();  // S_OK or S_FALSE

}  // namespace component
