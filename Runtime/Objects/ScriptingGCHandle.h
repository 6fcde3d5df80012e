#pragma once
// The managed-wrapper record every native object carries: a GC handle (none = all ones), its
// weakness and the managed object pointer, cached for strong handles only. The scripting bridge
// acts on it through ObjectScriptingHooks; this is the one definition.
#include <cstdint>

enum ScriptingGCHandleWeakness : int32_t
{
    kGCHandleNone = 0,
    kGCHandleWeak = 1,
    kGCHandleStrong = 2,
};

struct ScriptingGCHandle
{
    uintptr_t handle = ~uintptr_t(0);
    int32_t weakness = kGCHandleNone;
    void* cachedObject = nullptr;

    bool HasTarget() const { return handle != ~uintptr_t(0); }
};
