#pragma once
// The shadow maps one camera render has drawn, by light identifier: a later loop of the same render
// (the forward loop after the deferred one) samples a light's map from here instead of drawing it
// again. The cache owns its maps and returns them to the temporary pool when cleared (after every
// render of its camera and on the camera's destruction).
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Core/Containers/VectorMap.h"

#include <cstdint>

class ShadowMapCache
{
  public:
    ShadowMapCache() = default;
    ~ShadowMapCache() { Clear(); }
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    // Takes the map of `data`; false (the map released at once) when the light already has one or
    // has no identifier.
    bool Insert(int32_t lightID, const ShadowReceiverData& data);
    // The light's cached map, null when absent.
    const ShadowReceiverData* Find(int32_t lightID) const;
    // True when `map` is one of the cached maps (its owner is the cache, not the caller).
    bool Holds(const RenderTexture* map) const;
    // Every map back to the temporary pool, then empty.
    void Clear();
    size_t size() const { return m_Maps.size(); }

  private:
    vector_map<int32_t, ShadowReceiverData> m_Maps{kMemShadow};
};
