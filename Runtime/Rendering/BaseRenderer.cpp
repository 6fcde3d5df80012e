/*
 * Copies a renderer's cached transform info and materials into render nodes and takes the
 * references those nodes hold. FillRenderNode comes first, because it resets the material fields
 * and callbacks that later steps set. Materials then come from FillMaterials, which may load
 * objects and falls back to a default, or from TryFillMaterials, which gives up instead and leaves
 * the renderer to the main thread. ReleaseNodeReferences undoes either form; nodes made by
 * AddAsRenderNode reach it through their clean-up callback.
 */
#include "Runtime/Rendering/BaseRenderer.h"

#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"

BaseRenderer::BaseRenderer(int rendererType)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.prevWorldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB::Zero();
    m_TransformInfo.localAABB = AABB::Zero();
    // The type is masked to six bits so that it cannot spill into the flags above it. Type 3, for
    // example, gives 3 + 64 + 256 + 1024 = 0x543.
    m_TransformInfo.rendererFlags = (static_cast<uint32_t>(rendererType) & kRendererTypeField) |
                                    (1u << kShadowCastingShift) | kReceiveShadowsFlag | (1u << kMotionVectorShift);
}

void BaseRenderer::RendererBecameVisible()
{
    m_TransformInfo.rendererFlags |= kRendererVisibleFlag;
}

void BaseRenderer::RendererBecameInvisible()
{
    m_TransformInfo.rendererFlags &= ~kRendererVisibleFlag;
}

void BaseRenderer::RegisterAfterDeferral()
{
    if (RenderableScene* scene = GetRenderableScenePtr())
        scene->AddRenderer(*this);
}

// ---- Render nodes ----

void BaseRenderer::CleanupRenderNode(RenderNode* nodes, int index)
{
    // Releases directly, without a DeferredRetains, which matches how FillMaterials took the
    // references.
    ReleaseNodeReferences(nodes[index]);
}

bool BaseRenderer::AddAsRenderNode(const RenderNodeFillArgs& args)
{
    // A cross-cast: component renderers embed this class as their second base. An intermediate
    // renderer gives null here and so gets the ID 0.
    const Renderer* component = dynamic_cast<const Renderer*>(this);
    FillRenderNode(args.node, args.lodFade, component != nullptr ? component->GetInstanceID() : 0);
    FillMaterials(args.allocator, args.node);
    // Has to follow FillRenderNode, which nulls this callback; set any earlier it would be lost,
    // and the node's references with it.
    args.node.cleanupCallback = &CleanupRenderNode;
    return true;
}

void BaseRenderer::FillRenderNode(RenderNode& node, float lodFade, int32_t componentInstanceID) const
{
    const TransformInfo& info = m_TransformInfo;
    node.worldMatrix = info.worldMatrix;
    node.prevWorldMatrix = info.prevWorldMatrix;
    node.worldAABB = info.worldAABB;
    node.localAABB = info.localAABB;
    node.transformType = info.transformType;
    node.subMeshStart = info.firstSubMesh;
    node.subMeshCount = info.subMeshCount;
    // The count doubles as the marker: 0 means the renderer is in no static batch.
    node.staticBatchMarker = info.subMeshCount;
    node.sortingValue = info.sortingKey;
    node.sortingGroupWord = info.sortingGroupWord;
    node.lightmapST = info.lightmapST;
    node.dynamicLightmapST = info.dynamicLightmapST;
    node.lightmapIndex = info.lightmapIndex;
    node.dynamicLightmapIndex = info.dynamicLightmapIndex;
    node.lightProbeHint = info.lightProbeHint;
    node.rendererFlags = info.rendererFlags & kRendererFlagsField;
    node.rendererType = static_cast<uint16_t>(info.rendererFlags & kRendererTypeField);
    node.sharedProperties = info.customProperties;
    if (info.customProperties != nullptr)
    {
        // The node stores a raw pointer, so it takes a reference of its own, which
        // ReleaseNodeReferences gives back.
        info.customProperties->AddRef();
        node.propertyKey = info.customProperties->GetContentHash();
        node.propertyLayoutHash = info.customProperties->GetLayoutHash();
    }
    else
        node.propertyKey = node.propertyLayoutHash = 0;
    node.lodFade = lodFade;
    node.layer = GetLayer();
    node.rendererId = GetRendererType() <= 8 ? componentInstanceID : 0;
    node.renderer = this;
    node.nodeKind = kRenderNodeKindRenderer;
    node.reflectionProbeOverride = -1;
    node.lightProbeData = LightProbeInterpolation();
    // With these two fields empty, ReleaseNodeReferences can run on a node whose materials were
    // not filled in.
    node.materialCount = 0;
    node.materials = nullptr;
    node.drawCallback = nullptr;
    node.drawWithPropertiesCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
}

namespace
{
// Null means either a count below 1 or no memory, so TryFillMaterials also tests the count to tell
// them apart. The slots are not initialised here.
RenderNodeMaterial* AllocateSlots(LinearFrameAllocator& allocator, int count)
{
    if (count < 1)
        return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(sizeof(RenderNodeMaterial)) * static_cast<uint32_t>(count);
    void* memory = allocator.Allocate(bytes);
    if (memory == nullptr)
    {
        // The current block cannot hold the request: ask for one of at least that size, then try
        // once more. The result may still be null.
        allocator.ResetBlock(bytes > LinearFrameAllocator::kDefaultPageSize ? bytes
                                                                            : LinearFrameAllocator::kDefaultPageSize);
        memory = allocator.Allocate(bytes);
    }
    return static_cast<RenderNodeMaterial*>(memory);
}

Material* ResolveMaterialOnJob(int32_t id, MaterialLookupCache* cache)
{
    // Fibonacci hashing: nearby instance IDs land in different slots.
    const uint32_t at = (static_cast<uint32_t>(id) * 0x9E3779B9u) >> (32 - MaterialLookupCache::kBits);
    // The top six bits of the product pick the slot: ID 1 lands in 39, ID 2 in 15. Two IDs can
    // share a slot, so the stored ID must match too; the later one simply overwrites the earlier.
    if (cache != nullptr && cache->ids[at] == id)
        return cache->materials[at];
    Object* object = InstanceIDToObjectThreadSafe(id, kInstanceIDResolveThreadSafe);
    Material* material = object != nullptr ? dynamic_cast<Material*>(object) : nullptr;
    // Failures are not cached, so an ID that resolves to no material is looked up again for each
    // slot that uses it.
    if (cache != nullptr && material != nullptr)
    {
        cache->ids[at] = id;
        cache->materials[at] = material;
    }
    return material;
}

SharedMaterialData* DefaultMaterialData()
{
    Material* fallback = GetDefaultMaterial();
    // Null when there is no default material, which is why the release code tests each slot's
    // data.
    return fallback != nullptr ? fallback->AcquireSharedDataForRender() : nullptr;
}
} // namespace

void BaseRenderer::FillMaterials(LinearFrameAllocator& allocator, RenderNode& node) const
{
    const int count = GetMaterialCount();
    // The count stays 0 until every slot is written, so an early return leaves a consistent, empty
    // node.
    node.materialCount = 0;
    node.materials = AllocateSlots(allocator, count);
    if (node.materials == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Objects already in memory are found without a load; only a non-zero ID that is missing
        // there is loaded.
        Object* object = InstanceIDToObjectNoLoad(GetMaterialID(i));
        if (object == nullptr && GetMaterialID(i) != 0)
            object = LoadObjectByInstanceID(GetMaterialID(i));
        Material* material = object != nullptr ? dynamic_cast<Material*>(object) : nullptr;
        RenderNodeMaterial& slot = node.materials[i];
        slot.data = material != nullptr ? material->AcquireSharedDataForRender() : DefaultMaterialData();
        slot.customRenderQueue = material != nullptr ? material->GetCustomRenderQueue() : -1;
    }
    node.materialCount = count;
}

bool BaseRenderer::TryFillMaterials(LinearFrameAllocator& allocator, RenderNode& node, MaterialLookupCache* cache,
                                    DeferredRetains* retains) const
{
    const int count = GetMaterialCount();
    node.materialCount = 0;
    node.materials = nullptr;
    RenderNodeMaterial* slots = AllocateSlots(allocator, count);
    // A renderer without materials is a success with a null array; only a failed allocation for
    // real slots is an error.
    if (count > 0 && slots == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = GetMaterialID(i);
        SharedMaterialData* data = nullptr;
        int32_t queue = -1;
        // An empty slot takes the default material, which only the main thread may make.
        if (id != 0)
            if (Material* material = ResolveMaterialOnJob(id, cache))
            {
                data = retains != nullptr ? material->TryAcquireSharedData(*retains) : material->TryAcquireSharedData();
                queue = material->GetCustomRenderQueue();
            }
        if (data == nullptr)
        {
            // All or nothing: a failure at slot 2 gives back the references of slots 0 and 1, by
            // the same route they were taken. The node's own fields are still empty at this point.
            for (int k = 0; k < i; ++k)
                if (retains != nullptr)
                    retains->Drop(slots[k].data, kMemMaterial);
                else if (slots[k].data != nullptr)
                    slots[k].data->Release(kMemMaterial);
            return false;
        }
        slots[i] = {data, queue};
    }
    // Published only once all the slots hold a reference.
    node.materials = slots;
    node.materialCount = count;
    return true;
}

// Pass the same `retains` the materials were acquired through, or null if they were acquired
// directly. The custom property block is released directly in both cases.
void BaseRenderer::ReleaseNodeReferences(RenderNode& node, DeferredRetains* retains)
{
    for (int i = 0; i < node.materialCount; ++i)
        if (retains != nullptr)
            retains->Drop(node.materials[i].data, kMemMaterial);
        else if (node.materials[i].data != nullptr)
            node.materials[i].data->Release(kMemMaterial);
    // Clearing the count and pointers makes a second call on the same node do nothing.
    node.materialCount = 0;
    node.materials = nullptr;
    if (node.sharedProperties != nullptr)
        node.sharedProperties->Release();
    node.sharedProperties = nullptr;
}

RendererTypeCallbacks& GetRendererTypeCallbacks(int rendererType)
{
    static RendererTypeCallbacks s_Callbacks[kRendererTypeCallbackTypes];
    // The mask keeps the index inside the 64 arrays, so type 70 would share the array of type 6.
    return s_Callbacks[rendererType & (kRendererTypeCallbackTypes - 1)];
}

void BaseRenderer::RunTypeCallbacks(Camera* camera, const Matrix4x4f& view)
{
    // Callbacks expect an array of renderers; this one-element array is a local, valid only until
    // Invoke returns.
    BaseRenderer* self = this;
    GetRendererTypeCallbacks(GetRendererType()).Invoke(&self, 1, camera, view);
}
