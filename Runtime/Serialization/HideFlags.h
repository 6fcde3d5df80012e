#pragma once
// The hide flags every object stores (seven bits: what tools, saving, unloading and destruction do
// with it). Owned here, the lowest layer that sets them (the reader marks built-in resources); the
// object model keeps them in its header and the managed enum mirrors the values.
#include <cstdint>

enum HideFlagBits : uint32_t
{
    kHideFlagNone = 0,
    kHideFlagHideInHierarchy = 1,
    kHideFlagHideInInspector = 2,
    kHideFlagDontSaveInEditor = 4,
    kHideFlagNotEditable = 8,
    kHideFlagDontSaveInBuild = 16,
    kHideFlagDontUnloadUnusedAsset = 32,
    // Refuses Destroy (engine objects, a camera while its pre-render callbacks run).
    kHideFlagDontAllowDestruction = 64,

    kHideFlagsDontSave = kHideFlagDontSaveInEditor | kHideFlagDontSaveInBuild | kHideFlagDontUnloadUnusedAsset,
    // Engine-made objects: hidden, never saved, kept by unused-asset unloads (61).
    kHideFlagsHideAndDontSave = kHideFlagHideInHierarchy | kHideFlagsDontSave | kHideFlagNotEditable,
    // Objects of the built-in resources file (63).
    kHideFlagsBuiltinResource = kHideFlagsHideAndDontSave | kHideFlagHideInInspector,
    // Engine objects nothing may destroy (125).
    kHideFlagsEngineObject = kHideFlagsHideAndDontSave | kHideFlagDontAllowDestruction,
};
static_assert(kHideFlagsDontSave == 52 && kHideFlagsHideAndDontSave == 61 && kHideFlagsBuiltinResource == 63 &&
              kHideFlagsEngineObject == 125);
