#include "module_state.h"

#include <atomic>

namespace component {
namespace {

std::atomic<std::int32_t> g_objects{0};
std::atomic<std::int32_t> g_locks{0};

// Decrements without going below zero: an extra unlock from a confused host must not make a
// later lock look like no lock.
void DecrementToZero(std::atomic<std::int32_t>* counter) {
  std::int32_t v = counter->load();
  while (v > 0 && !counter->compare_exchange_weak(v, v - 1)) {
  }
}

}  // namespace

void ModuleObjectCreated() { ++g_objects; }
void ModuleObjectDestroyed() { DecrementToZero(&g_objects); }
void ModuleLock() { ++g_locks; }
void ModuleUnlock() { DecrementToZero(&g_locks); }
std::int32_t ModuleLiveObjects() { return g_objects.load(); }
std::int32_t ModuleLocks() { return g_locks.load(); }
HRESULT ModuleCanUnloadNow() { return g_objects.load() == 0 && g_locks.load() == 0 ? S_OK : S_FALSE; }

}  // namespace component
