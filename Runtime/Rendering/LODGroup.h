#pragma once
// A level-of-detail group: up to eight levels, each listing the instance IDs of the renderers it
// shows, and the group's record in the LOD group manager, whose index is the group index the
// renderers' scene entries carry. Renderers point at the group through AddRenderer and leave it
// when they are destroyed or when the group goes (their entries fall back to no group). Levels
// may list renderers the group does not reference: they simply show in no level. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Rendering/LODGroupManager.h"

#include <cstddef>
#include <cstdint>

class Renderer;

struct LODRendererMask
{
    int32_t groupIndex = 0; // 0: no group
    uint8_t levelMask = 0;  // bit i: level i lists the renderer
};

class LODGroup
{
  public:
    // Adds `record` to the global manager; without a manager the group has index 0 (no group).
    explicit LODGroup(const LODGroupRecord& record);
    // Every renderer leaves; the record is emptied (no levels) and stays unused.
    ~LODGroup();
    LODGroup(const LODGroup&) = delete;
    LODGroup& operator=(const LODGroup&) = delete;

    int32_t GetRecordIndex() const { return m_RecordIndex; }
    // Level `level` (0-7; others are ignored) shows these renderers; the members' entries follow.
    void SetLevelRenderers(int level, const int32_t* instanceIDs, size_t count);

    // Points the renderer at this group (leaving its previous one) and refreshes its scene entry.
    void AddRenderer(Renderer& renderer);
    // Swap-removes the renderer from the group's list and points it at no group.
    void RemoveRenderer(Renderer& renderer);
    size_t GetRendererCount() const { return m_Renderers.size(); }
    LODRendererMask GetRendererMask(const Renderer& renderer) const;

  private:
    void RefreshRenderers();

    int32_t m_RecordIndex = 0;
    dynamic_array<int32_t> m_Levels[LODGroupRecord::kMaxLevels];
    dynamic_array<Renderer*> m_Renderers{kMemRenderer};
};
