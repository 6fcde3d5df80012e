#pragma once
// The one registry of every renderer that can be culled. Each registered renderer owns one entry,
// addressed by its scene handle (the entry's index), with a parallel world-bounds array and a
// visibility byte. Culling reports visible entries; the scene turns the reports into the
// renderers' became-visible and became-invisible calls, once per change. While cameras render or
// notifications run the scene is locked: additions and removals are queued and applied
// afterwards, so handles never move under an iteration. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"

#include <cstddef>
#include <cstdint>

class BaseRenderer;

enum SceneEntryFlags : uint32_t
{
    kSceneEntryLODGroupField = 0x0FFFFFFF,  // level-of-detail group, 0 none (no group exists here)
    kSceneEntryWillRenderObject = 1u << 28, // the renderer wants "OnWillRenderObject"
    kSceneEntryRemovalPending = 1u << 29,
    kSceneEntryShadowCastingShift = 30, // bits 30-31: shadow casting mode (3 = shadows only)
    kSceneEntryShadowCastingField = 3u << kSceneEntryShadowCastingShift,
};

struct SceneEntry
{
    BaseRenderer* renderer; // null marks an empty slot
    uint32_t layer;
    int32_t staticIndex; // in the occlusion data, -1 none
    uint32_t lodWord;    // level-of-detail collection and mask
    uint32_t flagsWord;  // SceneEntryFlags
};

enum SceneVisibilityBits : uint8_t
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4,
};

class RenderableScene
{
  public:
    RenderableScene();
    ~RenderableScene();
    RenderableScene(const RenderableScene&) = delete;
    RenderableScene& operator=(const RenderableScene&) = delete;

    // Unlocked: a new entry (the renderer's layer) whose handle the renderer now holds, returned.
    // Locked: the addition is queued and -1 returned.
    int AddRenderer(BaseRenderer& renderer);
    // Logs "Invalid SceneHandle" (and does nothing else) for a handle out of range. Locked, the
    // entry is marked and queued; unlocked, the last entry moves into its place. The renderer's
    // handle becomes -1 at once either way. Answers the entry's renderer.
    BaseRenderer* RemoveRenderer(int handle);
    // The renderer goes away while its addition is queued.
    void CancelPendingAdd(const BaseRenderer& renderer);

    void BeginIteration() { ++m_LockCount; }
    void EndIteration() { --m_LockCount; }
    bool IsLocked() const { return m_LockCount > 0; }

    // Culling's report: visible static entries by absolute index, visible dynamic entries by index
    // counted from the first dynamic entry. Sends became-visible to entries seen for the first time.
    void NotifyVisible(const int32_t* staticVisible, size_t staticCount, const int32_t* dynamicVisible,
                       size_t dynamicCount);
    // The per-frame visibility step: became-invisible to entries seen last frame and not this one,
    // this frame becomes the previous one, then the queued changes are applied.
    void NotifyInvisibleAndShift();
    void ApplyPendingChanges();
    // UpdatePreviousFrameData of every renderer whose transform-update frame equals `frame`.
    void UpdatePreviousFrameDataFor(int32_t frame);
    // Each entry's renderer's transform-update frame, kept beside the entries by whoever updates
    // the renderer, so that the per-frame pass reads one dense array.
    int32_t* GetUpdateFrames() { return m_UpdateFrames.data(); }

    size_t GetEntryCount() const { return m_Entries.size(); }
    SceneEntry* GetEntries() { return m_Entries.data(); }
    const SceneEntry& GetEntry(int handle) const { return m_Entries[static_cast<size_t>(handle)]; }
    SceneEntry& GetEntry(int handle) { return m_Entries[static_cast<size_t>(handle)]; }
    AABB* GetBounds() { return m_Bounds.data(); }
    uint8_t GetVisibility(int handle) const { return m_Visibility[static_cast<size_t>(handle)]; }
    // No occlusion data is ever installed: every entry is dynamic.
    size_t GetStaticCount() const { return 0; }
    size_t GetDynamicCount() const { return m_Entries.size() - GetStaticCount(); }
    SceneEntry* GetFirstDynamicEntry() { return m_Entries.data() + GetStaticCount(); }
    AABB* GetFirstDynamicBounds() { return m_Bounds.data() + GetStaticCount(); }
    size_t GetPendingAddCount() const { return m_PendingAdds.size(); }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }

  private:
    struct PendingAdd
    {
        BaseRenderer* renderer;
        bool addFirst; // applied before the removals (no removal of this renderer is queued)
    };
    int AddEntry(BaseRenderer* renderer, uint32_t layer);
    void RemoveEntryUnlocked(int handle);
    void SetVisibleAndNotify(size_t index);

    // Intermediate renderers of the whole frame (filled by their own code).
    dynamic_array<SceneEntry> m_IntermediateEntries;
    dynamic_array<AABB> m_IntermediateBounds;
    dynamic_array<PendingAdd> m_PendingAdds;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_UpdateFrames;
    int32_t m_LockCount = 0;
};

// The scene of the process (made by static start-up); null outside start-up and clean-up.
RenderableScene* GetRenderableScenePtr();
RenderableScene& GetRenderableScene();
// Replaces the scene (tests install one of their own); answers nothing.
void SetRenderableScene(RenderableScene* scene);
// The per-frame visibility step (player-loop position kStepRenderListUpdate, which runs in frames
// that render): NotifyInvisibleAndShift.
void RendererVisibilityStep();
