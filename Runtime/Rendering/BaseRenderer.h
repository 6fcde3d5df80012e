#pragma once
// The renderer record that culling, the render-node queue and the render loops read, whatever kind
// of renderer stands behind it: component renderers embed one as their second base, intermediate
// renderers derive from it directly. It holds a copy of what rendering needs of the renderer's
// transform, bounds, lighting and batching settings (the transform info) and a small interface.
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class BaseRenderer;
class Camera;
class DeferredRetains;
class GameObject;
class LinearFrameAllocator;
class Material;
class ShaderPropertySheet;
class Transform;
struct RenderNode;
struct RenderNodeBuildHeader;

// The materials one filling job has resolved. The registry's look-up takes a process-wide lock,
// which every job would otherwise take once per slot; a job resolves each material once. Valid for
// one build only: nothing destroys objects while the fill jobs run.
struct MaterialLookupCache
{
    static constexpr int kBits = 6;
    static constexpr int kSize = 1 << kBits;
    int32_t ids[kSize] = {};
    Material* materials[kSize] = {};
};

// What a fill gets: the node to write (reset), the allocator of its thread, the build.
struct RenderNodeFillArgs
{
    BaseRenderer& renderer;
    RenderNode& node;
    LinearFrameAllocator& allocator;
    const RenderNodeBuildHeader& header;
    void* typeData;                 // what the type's perJobInit returned
    float lodFade;                  // the renderer's share of its LOD group's fade (0 without a group)
    MaterialLookupCache* materials; // the job's resolved materials (null on the main thread)
    // The job's references on shared data (null on the main thread): nodes of one job share a few
    // meshes and materials, so a job fill takes their references through it.
    DeferredRetains* retains;
};
// The 24 bits of TransformInfo::rendererFlags.
enum RendererFlags : uint32_t
{
    kRendererTypeField = 0x3F,
    kShadowCastingShift = 6,
    kShadowCastingField = 3u << kShadowCastingShift,
    kReceiveShadowsFlag = 1u << 8,
    kMotionVectorPassFlag = 1u << 9,
    kMotionVectorShift = 10,
    kMotionVectorField = 3u << kMotionVectorShift,
    kRendererVisibleFlag = 1u << 12,
    kOwnProbeCoefficientsFlag = 1u << 13,
    kReflectionProbeUsageShift = 14,
    kReflectionProbeUsageField = 3u << kReflectionProbeUsageShift,
    kLightProbeUsageShift = 16,
    kLightProbeUsageField = 3u << kLightProbeUsageShift,
    kRendererFlagsField = 0xFFFFFF,
};

// Sorting key of layer 0, order 0: layer in the high half, order in the low half, both offset by
// 0x8000 so that unsigned comparison orders them.
constexpr uint32_t kDefaultSortingKey = 0x80008000u;
// High 20 bits of the sorting-group word: the group's index, all ones for none.
constexpr uint32_t kNoSortingGroupWord = 0xFFFFF000u;
constexpr uint32_t kSortingGroupIndexField = 0xFFFFF000u;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// The engine-wide per-type renderer callbacks, one array per renderer type (the 6-bit type): a
// camera raises a type's array with its visible renderers of that type and its view before their
// render nodes are built (lines build their ribbons for that view here); at most 64 per type.
constexpr int kRendererTypeCallbackTypes = 64;
using RendererTypeCallbacks = CallbackArray<BaseRenderer* const*, int, Camera*, const Matrix4x4f&>;
RendererTypeCallbacks& GetRendererTypeCallbacks(int rendererType);

struct TransformInfo
{
    uint16_t firstSubMesh = 0; // static batch
    uint16_t subMeshCount = 0; // 0: not statically batched
    uint32_t sortingKey = kDefaultSortingKey;
    uint32_t sortingGroupWord = kNoSortingGroupWord;
    ShaderPropertySheet* customProperties = nullptr; // one reference held
    Vector4f lightmapST = Vector4f(1, 1, 0, 0);
    Vector4f dynamicLightmapST = Vector4f(1, 1, 0, 0);
    uint16_t lightmapIndex = kNoLightmapIndex;
    uint16_t dynamicLightmapIndex = kNoLightmapIndex;
    int32_t lightProbeHint = -1; // tetrahedron found last time, the next search's start
    // Last, beside the renderer's update frame and scene handle: all the renderer update touches
    // (from worldMatrix on) spans four cache lines.
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix; // of the previous frame (motion vectors)
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0; // TransformScaleFlags of the transform
    uint32_t rendererFlags = 0;
};

class BaseRenderer
{
  public:
    // Flags = type | shadows on | receive shadows | motion vectors 1; light-probe usage 0.
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Sets the visible flag; component renderers also tell their game object.
    virtual void RendererBecameVisible();
    virtual void RendererBecameInvisible();
    virtual uint32_t GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual int32_t GetMaterialID(int index) const = 0;
    // Sub-mesh drawn for a material slot.
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    // Answers 0 for every kind of renderer.
    virtual int QueryReserved() const { return 0; }
    // The instance ID of the mesh the renderer is statically batched into, 0 when none.
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    virtual void UpdatePreviousFrameData() { m_TransformInfo.prevWorldMatrix = m_TransformInfo.worldMatrix; }
    // The callbacks of this renderer's type for this renderer alone (camera null: none).
    void RunTypeCallbacks(Camera* camera, const Matrix4x4f& view);
    // The renderer scene queued this renderer's joining while it was locked and applies it now:
    // the renderer registers again (now unlocked).
    virtual void RegisterAfterDeferral();

    int GetRendererType() const { return static_cast<int>(m_TransformInfo.rendererFlags & kRendererTypeField); }
    uint32_t GetRendererFlags() const { return m_TransformInfo.rendererFlags; }
    bool IsRendererVisible() const { return (m_TransformInfo.rendererFlags & kRendererVisibleFlag) != 0; }
    int GetShadowCastingMode() const
    {
        return static_cast<int>((m_TransformInfo.rendererFlags & kShadowCastingField) >> kShadowCastingShift);
    }
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    TransformInfo& GetTransformInfo() { return m_TransformInfo; }

    // Index of the renderer's entry in the renderer scene, -1 outside it. Only the scene sets it.
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    // The frame of the last update of the cached transform data; -1 after joining the scene.
    int32_t GetTransformUpdateFrame() const { return m_TransformUpdateFrame; }
    void SetTransformUpdateFrame(int32_t frame) { m_TransformUpdateFrame = frame; }
    int32_t GetProbeAnchorID() const { return m_ProbeAnchor.GetInstanceID(); }
    // The next probe search starts at this cell (each renderer is filled by one job at a time).
    void SetLightProbeHint(int32_t cell) { m_TransformInfo.lightProbeHint = cell; }

    // ---- Render nodes ----
    // Makes this renderer's node in `args.node` on the main thread: the renderer record, the
    // materials (a missing one replaced by the default) and the clean-up that releases them; the
    // build adds the lighting data. Types that draw from data of their own add it to the node.
    // False: no node, nothing held.
    virtual bool AddAsRenderNode(const RenderNodeFillArgs& args);
    // The shared first step of every node builder: the transform info (matrices, bounds, static
    // batch range, sorting, lightmaps, probe hint, flags), the LOD fade, the layer, the owning
    // component's ID (types up to 8) and this renderer; no callbacks, no materials. One reference
    // on the custom property block (main thread only: the block's count is not atomic).
    void FillRenderNode(RenderNode& node, float lodFade, int32_t componentInstanceID) const;
    // Material slots from `allocator`: each slot's shared data with one reference (built when
    // needed), a missing material replaced by the default one with queue -1. Main thread.
    void FillMaterials(LinearFrameAllocator& allocator, RenderNode& node) const;
    // The job-safe form: materials only from the instance-ID map and shared data only when already
    // built and current. False, with nothing held, when one is not ready (the main thread fills
    // the renderer instead). With a cache, materials found there skip the registry; with
    // `retains` (a fill job's), the references are taken through it.
    bool TryFillMaterials(LinearFrameAllocator& allocator, RenderNode& node, MaterialLookupCache* cache = nullptr,
                          DeferredRetains* retains = nullptr) const;
    // Drops what a filled node holds (material references, custom property block); the material
    // references go back to `retains` when they were taken through it.
    static void ReleaseNodeReferences(RenderNode& node, DeferredRetains* retains = nullptr);
    // The node clean-up of nodes that hold no more than that.
    static void CleanupRenderNode(RenderNode* nodes, int index);

  protected:
    void SetFlagField(uint32_t field, uint32_t shift, uint32_t value)
    {
        m_TransformInfo.rendererFlags = (m_TransformInfo.rendererFlags & ~field) | ((value << shift) & field);
    }

    PPtr<Transform> m_ProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    TransformInfo m_TransformInfo;
    int32_t m_TransformUpdateFrame = -1;

  private:
    friend class RenderableScene;
    int32_t m_SceneHandle = -1;
};
