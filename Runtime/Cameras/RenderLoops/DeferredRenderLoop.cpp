#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Lights/PassLighting.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
void GrowReceiverBounds(DeferredRenderLoop& loop, const AABB& bounds)
{
    const Vector3f low = bounds.m_Center - bounds.m_Extent;
    const Vector3f high = bounds.m_Center + bounds.m_Extent;
    for (int a = 0; a < 3; ++a)
    {
        loop.receiverBounds[a] = std::min(loop.receiverBounds[a], low[a]);
        loop.receiverBounds[3 + a] = std::max(loop.receiverBounds[3 + a], high[a]);
    }
}

int32_t RecordDeferredSubShader(const RenderObjectRecord& record)
{
    if (record.subShaderIndex != 0xFFFF)
        return record.subShaderIndex;
    return record.shader != nullptr ? FindDeferredSubShader(*record.shader) : -1;
}
} // namespace

void BuildLightLayerStencilBits(LightLayerStencilTable& table, int32_t mask)
{
    table.layerMask = mask;
    table.count = 0;
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        table.bitOfLayer[layer] = -1;
        if ((static_cast<uint32_t>(mask) & (1u << layer)) == 0)
            continue;
        ++table.count;
        if (given < 4)
            table.bitOfLayer[layer] = 3 - given++;
    }
}

int32_t LightLayerExclusionMask(const int32_t* cullingMasks, size_t count)
{
    if (count == 0)
        return 0;
    uint32_t lit = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            lit &= static_cast<uint32_t>(cullingMasks[i]);
    return static_cast<int32_t>(~lit);
}

int FindDeferredSubShader(const Shader& shader)
{
    const Pallastre::RuntimeShader* runtime = shader.GetRuntime();
    const int active = shader.GetActiveSubShaderIndex();
    if (runtime == nullptr || active < 0 || static_cast<size_t>(active) >= runtime->subShaders.size())
        return -1;
    for (const Pallastre::Pass* pass : runtime->subShaders[static_cast<size_t>(active)]->passes)
        if (pass->passType == Pallastre::kPassTypeDeferred)
            return active;
    return -1;
}

void SortDeferredObjectsJob(void* data)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(data);
    loop.order.resize_uninitialized(loop.objects.size());
    for (size_t i = 0; i < loop.order.size(); ++i)
        loop.order[i] = static_cast<int32_t>(i);
    const RenderObjectSortContext context{loop.objects.data(), loop.depthBuckets};
    SortDeferredShading(loop.order.data(), loop.order.size(), context);
}

void ClassifyDeferredObjects(void* data)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(data);
    const size_t count = loop.order.size();
    loop.leftovers->reserve(loop.leftovers->size() + count);
    loop.forwardReceivers = false;
    loop.objectFlags.resize_initialized(count, 0);
    const Matrix4x4f& v = loop.worldToCamera;
    const float rowX = std::fabs(v.Get(2, 0)), rowY = std::fabs(v.Get(2, 1)), rowZ = std::fabs(v.Get(2, 2));
    const bool probesAllowed = (loop.probeFlags & kDeferredSceneHasProbeCells) != 0;
    const bool fixedProbeAllowed = (loop.probeFlags & kDeferredSceneHasProbes) != 0;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectRecord& object = loop.objects[static_cast<size_t>(loop.order[i])];
        const RenderNode& node = loop.nodes[object.nodeIndex];
        const Vector3f& e = node.worldAABB.m_Extent;
        // Outside only when both the centre and the nearest point lie strictly beyond the distance.
        const bool inside = !(object.cameraDepth > loop.shadowDistance &&
                              object.cameraDepth - (e.x * rowX + e.y * rowY + e.z * rowZ) > loop.shadowDistance);
        const bool receives = inside && (node.rendererFlags & kReceiveShadowsFlag) != 0;
        if (inside)
        {
            loop.objectFlags[i] = kDeferredInsideShadowDistance;
            if (receives)
                GrowReceiverBounds(loop, node.worldAABB);
        }
        if (RecordDeferredSubShader(object) < 0)
        {
            loop.leftovers->push_back(object);
            loop.forwardReceivers = loop.forwardReceivers || receives;
            continue;
        }
        const bool baked = node.lightmapIndex < 0xFFFE || NeedsLightProbes(node, probesAllowed, fixedProbeAllowed);
        if ((loop.mainLightBakeUsage1 && baked) || (loop.shadowmaskMode == 2 && node.lightmapIndex != 0xFFFF))
        {
            if (receives)
            {
                GrowReceiverBounds(loop, node.worldAABB);
                loop.forwardReceivers = true;
            }
            loop.leftovers->push_back(object);
            loop.objectFlags[i] = static_cast<uint8_t>(loop.objectFlags[i] | kDeferredDrawnForward);
        }
    }
}

namespace
{
// The material lives as an instance ID: objects destroyed under it leave no dangling pointer.
int32_t g_DeferredShadingMaterial = 0;
} // namespace

Material* GetDeferredShadingMaterial()
{
    Object* kept = g_DeferredShadingMaterial != 0 ? InstanceIDToObjectNoLoad(g_DeferredShadingMaterial) : nullptr;
    Material* material = kept != nullptr ? static_cast<Material*>(kept) : nullptr;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).GetShaderAndMaterial(material, 2);
    g_DeferredShadingMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

bool HasDeferredShadingMaterial(const Camera& camera)
{
    if (GetDeferredShadingMaterial() != nullptr)
        return true;
    char message[320];
    std::snprintf(message, sizeof(message),
                  "No deferred shading material (graphics settings' deferred shader): camera '%s' renders forward",
                  camera.GetName());
    LogMessageOnce(message, kLogModeWarning, camera.GetInstanceID());
    return false;
}
