#pragma once
// The managed-wrapper record every native object carries: a GC handle (none = all ones), its
// weakness (0 none, 1 weak, 2 strong) and the managed object pointer, cached for strong handles
// only. The scripting bridge acts on it through ObjectScriptingHooks; this is the one definition.
#include <cstdint>

struct ScriptingGCHandle
{
    uintptr_t handle = ~uintptr_t(0);
    int32_t weakness = 0;
    void* cachedObject = nullptr;

    bool HasTarget() const { return handle != ~uintptr_t(0); }
};
