#pragma once
// Keeps every renderer's cached transform data (world matrix, previous world matrix, world bounds)
// current without touching renderers whose transforms did not move. Each renderer type registers
// an update job with the transform-change dispatch; every frame, before cameras cull, UpdateAll
// runs the jobs over exactly the transforms that changed (batched jobs on the job system), and
// UpdateSingle brings one renderer up to date on demand. Types registered with the same job,
// begin-batch and end callbacks share one system, processed once by its owner.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cstdint>

class AABB;
class Renderer;
class RendererUpdateManager;
class RenderableScene;

// What every job data record starts with: where node results go (the scene's bounds and update
// frames, indexed by scene handle; null: no node is written) and the frame counter. `system` is
// the change system whose transforms the job receives (its renderers, by the types `manager` maps
// to it, are the ones to update). `single`: the one renderer an update on demand is for (it may be
// outside the scene), null in a batch.
struct RendererJobData
{
    AABB* nodeBounds;
    int32_t frame;
    int32_t system;
    int32_t* nodeFrames;
    const RendererUpdateManager* manager;
    Renderer* single;
};

using RendererPrepareCallback = void (*)(RenderableScene& scene, int32_t frame);
using RendererBeginBatchCallback = RendererJobData* (*)(RenderableScene& scene, MemLabel label);
using RendererBeginSingleCallback = RendererJobData* (*)(RenderableScene& scene, Renderer& renderer, MemLabel label);
using RendererEndCallback = void (*)(RendererJobData* data, MemLabel label);
// Runs on job threads over a batch of changed transforms.
using RendererJobCallback = void (*)(RendererJobData* data, unsigned firstIndex, const TransformAccess* transforms,
                                     unsigned count);

// The default begin callbacks (a record {scene bounds, frame -1}) and end callback (frees it).
RendererJobData* BeginRendererJobData(RenderableScene& scene, MemLabel label);
RendererJobData* BeginSingleRendererJobData(RenderableScene& scene, Renderer& renderer, MemLabel label);
void EndRendererJobData(RendererJobData* data, MemLabel label);
// The default job: for every scene renderer linked on the transform's node updated by the job's
// system (or for `single` alone), recompute its world matrix, transform type and world bounds (from
// its local bounds), roll its previous matrix at its first update of a frame, and write its scene
// bounds.
void UpdateRendererTransformsJob(RendererJobData* data, unsigned firstIndex, const TransformAccess* transforms,
                                 unsigned count);
// One renderer's part of that job.
void UpdateRendererTransformInfo(Renderer& renderer, const TransformAccess& transform, const RendererJobData& data);

class RendererUpdateManager
{
  public:
    static constexpr int kTypeCount = 10;

    RendererUpdateManager();

    void RegisterRendererType(int type, RendererJobCallback job, RendererBeginBatchCallback beginBatch,
                              RendererBeginSingleCallback beginSingle, RendererEndCallback end);
    void SetPrepareCallback(int type, RendererPrepareCallback callback);

    // A renderer joins or leaves the scene (linked on its transform node before it registers,
    // unlinked before it unregisters: the node stays of interest while a linked renderer of the
    // same system remains).
    void RegisterSystemForType(Renderer& renderer);
    void UnregisterSystemForType(Renderer& renderer);
    // The renderer's data must be recomputed (material count, static batch, geometry changed).
    void MarkDirty(Renderer& renderer);
    bool IsUpToDate(const Renderer& renderer) const;
    // Recomputes one renderer now, leaving its changed bit for the batch.
    void UpdateSingle(Renderer& renderer, RenderableScene& scene);

    void PrepareAll(RenderableScene& scene);
    // Safe to call several times a frame: moved transforms are updated once, previous matrices
    // roll at the first call of a frame.
    void UpdateAll(RenderableScene& scene);

    // The rendering step advances it once per frame that renders cameras.
    void AdvanceFrame() { ++m_FrameCounter; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    // -1 for a type without a system. Inline: the update job asks it per renderer.
    int GetSystemForType(int type) const { return type >= 0 && type < kTypeCount ? m_Types[type].system : -1; }
    bool OwnsSystem(int type) const;
    uint32_t GetDirtyMask() const { return m_DirtyMask; }

  private:
    struct TypeEntry
    {
        RendererPrepareCallback prepare = nullptr;
        int system = -1;
        RendererBeginBatchCallback beginBatch = nullptr;
        RendererBeginSingleCallback beginSingle = nullptr;
        RendererEndCallback end = nullptr;
        RendererJobCallback job = nullptr;
        bool ownsSystem = false;
    };
    const TypeEntry* EntryOf(const Renderer& renderer) const;
    // Registers or drops the type's system on the renderer's transform; registering marks it moved.
    void SetSystemInterest(Renderer& renderer, bool interested);

    TypeEntry m_Types[kTypeCount];
    uint32_t m_DirtyMask = 0;
    int32_t m_LastProcessedFrame = 0;
    int32_t m_FrameCounter = 0;
};

// The manager of the process (made by static start-up).
RendererUpdateManager* GetRendererUpdateManagerPtr();
RendererUpdateManager& GetRendererUpdateManager();
void SetRendererUpdateManager(RendererUpdateManager* manager);
