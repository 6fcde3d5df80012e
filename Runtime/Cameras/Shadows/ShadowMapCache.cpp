/*
 * Keeps one shadow map per light; a map enters through Insert and returns to the pool through
 * ReleaseMap, when refused or in Clear.
 */
#include "Runtime/Cameras/Shadows/ShadowMapCache.h"

#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
void ReleaseMap(RenderTexture* map)
{
    // Skipped when either pointer is null, so entries without a map are harmless.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr(); pool != nullptr && map != nullptr)
        pool->ReleaseTempBuffer(map);
}
} // namespace

bool ShadowMapCache::Insert(int32_t lightID, const ShadowReceiverData& data)
{
    // Zero is tested first and never becomes a key; a duplicate leaves the earlier entry
    // untouched.
    if (lightID == 0 || !m_Maps.insert(std::make_pair(lightID, data)).second)
    {
        ReleaseMap(data.map);
        return false;
    }
    return true;
}

const ShadowReceiverData* ShadowMapCache::Find(int32_t lightID) const
{
    const auto it = m_Maps.find(lightID);
    return it != m_Maps.end() ? &it->second : nullptr;
}

bool ShadowMapCache::Holds(const RenderTexture* map) const
{
    // Null is never held, even if an entry stores a null map.
    for (const auto& entry : m_Maps)
        if (map != nullptr && entry.second.map == map)
            return true;
    return false;
}

void ShadowMapCache::Clear()
{
    for (auto& entry : m_Maps)
        ReleaseMap(entry.second.map);
    m_Maps.clear();
}
