/*
 * Fills a camera's reflections texture and then composites it into the lighting buffer.
 * RenderDeferredReflections clears the texture, lays the default reflection over the pixels whose
 * stencil has bit 0x80, then sorts the probes and hands each to DrawDeferredProbe, which takes its
 * volume and states from PlanDeferredProbe. CompositeDeferredReflections runs afterwards on the
 * texture that came back. The two share one material, so each sets the blend factors it needs
 * before it draws.
 */
#include "Runtime/Cameras/RenderLoops/DeferredReflections.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/RenderLoops/DeferredLights.h"
#include "Runtime/Cameras/RenderLoops/ViewportQuad.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// The sort's measure of size. It uses absolute values, so a negative box ranks like its positive
// twin: (2, -4, 4) halves to (1, 2, 2) and gives 3.
float HalfExtentsLength(const ReflectionProbe* probe)
{
    if (probe == nullptr)
        return 0.0f;
    return Magnitude(Abs(probe->size * 0.5f));
}

// Both faces test for equality under the read mask, and the one op applies to every outcome: pass,
// stencil fail and depth fail. The volume mark overwrites single fields of the result afterwards.
GfxStencilDesc EqualStencil(uint8_t readMask, uint8_t writeMask, uint8_t op)
{
    GfxStencilDesc d{};
    d.enabled = 1;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.frontFunc = d.backFunc = 3; // equal
    d.frontPass = d.backPass = d.frontFail = d.backFail = d.frontZFail = d.backZFail = op;
    return d;
}
} // namespace

// The centre goes through the probe's matrix but the extents do not, so the box stays aligned to
// the world axes whatever the probe's rotation or scale. A size of (-4, 2, 2) gives half extents
// (2, 1, 1).
DeferredProbeBox GetDeferredProbeBox(const ReflectionProbe& probe)
{
    if (probe.size.x < 0.0f || probe.size.y < 0.0f || probe.size.z < 0.0f)
    {
        char message[320];
        std::snprintf(message, sizeof(message),
                      "Reflection probe '%s' has a negative box size; its absolute value is used", probe.name.c_str());
        LogMessageOnce(message, kLogModeWarning, probe.instanceID);
    }
    DeferredProbeBox box;
    box.center = probe.localToWorld.MultiplyPoint3(probe.centerOffset);
    box.halfExtents = Abs(probe.size * 0.5f);
    return box;
}

void SortDeferredProbes(const ReflectionProbe** probes, size_t count)
{
    // Stable, so probes equal in importance and size keep their incoming order and the blended
    // result does not depend on the sort's whims.
    std::stable_sort(probes, probes + count,
                     [](const ReflectionProbe* a, const ReflectionProbe* b)
                     {
                         const int32_t ia = a != nullptr ? a->importance : 1;
                         const int32_t ib = b != nullptr ? b->importance : 1;
                         if (ia != ib)
                             return ia < ib;
                         return HalfExtentsLength(a) > HalfExtentsLength(b);
                     });
}

// The plane tests use the sphere around the grown box. They may report a plane as reached when the
// box only comes close, but with a unit forward vector they do not miss one that the box crosses.
DeferredProbePlan PlanDeferredProbe(const DeferredProbeBox& box, float blendDistance, float nearClip, float farClip,
                                    const Vector3f& forward, float cameraDepth)
{
    DeferredProbePlan plan;
    const Vector3f r = box.halfExtents + Vector3f(blendDistance, blendDistance, blendDistance);
    plan.world = Matrix4x4f::identity;
    plan.world.SetTranslate(box.center);
    plan.world.Get(0, 0) = 2.0f * r.x;
    plan.world.Get(1, 1) = 2.0f * r.y;
    plan.world.Get(2, 2) = 2.0f * r.z;
    const float radius = Magnitude(r);
    const float depth = Dot(box.center, forward) - cameraDepth;
    // With radius 3, near 0.3 and far 100, a probe at depth 50 reaches neither plane and is
    // marked; at depth 2 it reaches the near plane and draws back faces; at depth 98 it reaches
    // the far plane alone and draws front faces unmarked. The factors make both tests answer yes
    // slightly before the plane is touched.
    const bool reachesFar = farClip * 0.999f <= depth + radius;
    const bool reachesNear = nearClip * 1.001f >= depth - radius;
    plan.asQuad = reachesFar && reachesNear;
    plan.mark = !reachesFar && !reachesNear;
    plan.backFaces = !plan.asQuad && reachesNear;
    // The near plane may cut the front faces open, so the back faces are drawn instead, on pixels
    // whose surface lies in front of them.
    if (plan.backFaces)
    {
        plan.cullMode = 1;
        plan.depthFunc = 5;
    }
    if (plan.mark)
    {
        // Reference 144 is 0x90, so a pixel needs both 0x80 (drawn surface) and 0x10 (mark). The
        // write mask confines the zeroing to 0x10, which frees that bit for the next probe and
        // keeps the G-buffer's own bits.
        plan.stencil = EqualStencil(0x90, 0x10, 1); // zero the mark behind the draw
        plan.stencilReference = 144;
    }
    else
        plan.stencil = EqualStencil(0x80, 0xFF, 0);
    return plan;
}

namespace
{
constexpr int kReflectionsSlot = 14;
// The material lives as an instance ID: objects destroyed under it leave no dangling pointer.
int32_t g_DeferredReflectionsMaterial = 0;

// On success channels holds the value to pass on to the draw call; on false the caller must not
// draw.
bool SetReflectionsPass(Material& material, int pass, PassContext& global, int32_t& channels)
{
    Shader* shader = material.GetShader();
    return shader != nullptr && material.SetPass(pass, global, shader->GetActiveSubShaderIndex(), &channels);
}

void SetDisabledStencil(GfxDevice& device)
{
    GfxStencilDesc disabled{};
    disabled.readMask = disabled.writeMask = 0xFF;
    disabled.frontFunc = disabled.backFunc = 8;
    device.SetStencilState(device.CreateStencilState(disabled), 0);
}

// Binds the probe's data, marks its volume if the plan asks for it, then draws it. The caller
// saves and restores the matrices around this call, and stats.probes rises only once the final
// draw has been issued.
void DrawDeferredProbe(GfxDevice& device, const DeferredReflectionsSetup& setup, const ReflectionProbe& probe,
                       PassContext& global, const Vector3f& forward, float cameraDepth, const MeshBatchData* cube,
                       DeferredReflectionStats& stats)
{
    Camera& camera = *setup.camera;
    Material& material = *setup.material;
    const DeferredProbeBox box = GetDeferredProbeBox(probe);
    ReflectionProbeBlendRecord record;
    record.probes[0] = GetProbeDrawSlot(probe);
    // The slot gets the box without the blend distance. That distance travels apart, in the w of
    // the second slot, and is raised to 0.001 when it is smaller.
    record.probes[0].boxCenter = box.center;
    record.probes[0].boxExtents = box.halfExtents;
    record.probes[1].probePosition = Vector4f(0.0f, 0.0f, 0.0f, std::max(probe.blendDistance, 0.001f));
    record.blend = 1.0f;
    ApplyProbeBlendToDevice(device, record);

    const DeferredProbePlan plan =
        PlanDeferredProbe(box, probe.blendDistance, camera.GetNear(), camera.GetFar(), forward, cameraDepth);
    // Only the quad can do without the cube mesh, so a missing cube drops the other probes while
    // those planned as quads are still drawn.
    if (!plan.asQuad && cube == nullptr)
        return;
    // Set for each probe, because the default draw left it at 1 and the probe before may have been
    // of the other kind.
    SetGlobalFloat(global, PropertyIDFromName("_LightAsQuad"), plan.asQuad ? 1.0f : 0.0f);
    if (plan.mark)
    {
        // Each face that fails the depth test flips bit 0x10. Where both faces lie behind the
        // surface the two flips cancel; where the back face alone does, the surface is inside the
        // volume and the bit stays set.
        DeferredLightPlan mark;
        mark.markStencil = EqualStencil(0xFF, 0x10, 0);
        mark.markStencil.frontFunc = mark.markStencil.backFunc = 8;   // always
        mark.markStencil.frontZFail = mark.markStencil.backZFail = 5; // invert behind the surface
        mark.markReference = 128;
        const int32_t markChannels = SetupLightVolumeStencilMark(device, global, mark);
        if (markChannels != -1)
        {
            DrawMeshWithPass(device, static_cast<uint32_t>(markChannels), *cube, -1, plan.world);
            ++stats.marked;
        }
        // Runs whether or not the mark was drawn: with colour writes still off the probe's own
        // draw would leave nothing in the texture.
        RestoreColorWrites(device);
    }
    int32_t channels = 0;
    if (!SetReflectionsPass(material, 0, global, channels))
        return;
    // The stencil, raster and depth states are set after the pass, so the plan's values are the
    // ones in force at the draw.
    device.SetStencilState(device.CreateStencilState(plan.stencil), plan.stencilReference);
    if (plan.asQuad)
    {
        // Inverted winding would turn the quad's visible side away, so culling is forced to mode 0
        // for this draw. The -1 afterwards lifts the override for later draws.
        if (device.GetInvertWinding())
            device.SetForcedCullMode(0);
        DrawNearPlaneQuadWithRays(device, camera, static_cast<uint32_t>(channels), Rectf{0.0f, 0.0f, 1.0f, 1.0f});
        device.SetForcedCullMode(-1);
        ++stats.asQuads;
    }
    else
    {
        device.SetRasterState(device.CreateRasterState(GfxRasterDesc{plan.cullMode, 0, 0.0f}));
        device.SetDepthState(device.CreateDepthState(GfxDepthDesc{0, plan.depthFunc}));
        DrawMeshWithPass(device, static_cast<uint32_t>(channels), *cube, -1, plan.world);
    }
    ++stats.probes;
}
} // namespace

// The settings receive the kept material by reference and may replace it, so the ID is stored anew
// on each call. Without graphics settings the kept material is returned as it is.
Material* GetDeferredReflectionsMaterial()
{
    Object* kept =
        g_DeferredReflectionsMaterial != 0 ? InstanceIDToObjectNoLoad(g_DeferredReflectionsMaterial) : nullptr;
    Material* material = kept != nullptr ? static_cast<Material*>(kept) : nullptr;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).GetShaderAndMaterial(material, 1);
    g_DeferredReflectionsMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The early returns come before statsOut is written, so its counts are meaningful only with a
// non-null result.
RenderTexture* RenderDeferredReflections(const DeferredReflectionsSetup& setup, DeferredReflectionStats* statsOut)
{
    DeferredReflectionStats stats;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    PassContext* global = GetGlobalPassContextPtr();
    if (setup.camera == nullptr || setup.material == nullptr || setup.cameraTarget == nullptr || stack == nullptr ||
        global == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    // Sized like the camera's target and without depth of its own, because it is bound together
    // with the G-buffer's depth surface.
    RenderTexture* texture = stack->GetTemporaryBuiltinRenderTexture(kReflectionsSlot, setup.cameraTarget->GetWidth(),
                                                                     setup.cameraTarget->GetHeight(), kDepthFormatNone,
                                                                     GetCameraTargetFormat(setup.hdr), 0, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred Reflections");
    texture->SetFilterMode(0);
    if (!texture->Create())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *setup.camera;
    Material& material = *setup.material;
    const RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
    RenderTexture* active = texture;
    RenderTexture::SetActiveSurfaces(1, &color, setup.depth, &active, 0, -1, 0, 0);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Clears colour alone. The bound depth and stencil belong to the G-buffer, and the draws below
    // still test against them.
    device.Clear(1u, clear, 1.0f, 0);
    device.SetNegativeScaleWinding(false);
    camera.RunCameraEvent(kCameraEventBeforeReflections);

    const Matrix4x4f& cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks down its negative z axis, hence the negated third column. A length under
    // 1e-5 gives a zero vector instead of a division by almost nothing.
    Vector3f forward(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(forward);
    forward = length < 1e-5f ? Vector3f(0.0f, 0.0f, 0.0f) : forward * (-1.0f / length);
    // PlanDeferredProbe subtracts this from the box centre's depth: with the camera at -10 and a
    // box at 5 along forward, the box lies 15 ahead.
    const float cameraDepth = Dot(setup.cameraPosition, forward);
    SetDisabledStencil(device);

    // The default reflection over every drawn pixel, replacing what is there.
    const int32_t lightAsQuad = PropertyIDFromName("_LightAsQuad");
    const int32_t srcBlend = PropertyIDFromName("_SrcBlend"), dstBlend = PropertyIDFromName("_DstBlend");
    SetGlobalFloat(*global, lightAsQuad, 1.0f);
    material.SetFloat(srcBlend, 1.0f);
    material.SetFloat(dstBlend, 0.0f);
    if (setup.ambientSH != nullptr)
    {
        SphericalHarmonicsL2 harmonics;
        std::memcpy(harmonics.sh, setup.ambientSH, sizeof harmonics.sh);
        ApplySHToDevice(device, harmonics);
    }
    ReflectionProbeManager* probes = GetReflectionProbeManagerPtr();
    // Starts as true so that without a probe manager the default draw is skipped and the texture
    // keeps its cleared black there.
    bool fallback = true;
    if (probes != nullptr)
        probes->GetDefaultReflectionTexture(fallback);
    ReflectionProbeBlendRecord record = probes != nullptr ? probes->GetDefaultData() : ReflectionProbeBlendRecord();
    // Infinite extents leave no position outside the default reflection's box.
    const float inf = std::numeric_limits<float>::infinity();
    record.probes[0].boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    record.probes[0].boxExtents = Vector3f(inf, inf, inf);
    record.probes[0].probePosition = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    record.probes[1].probePosition = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    record.blend = 1.0f;
    ApplyProbeBlendToDevice(device, record);
    int32_t channels = 0;
    if (!fallback && SetReflectionsPass(material, 0, *global, channels))
    {
        // Compare function 8 always passes, so the quad covers the view whatever the depth, and
        // the stencil alone selects pixels: 0xC8 has bit 0x80 and passes, an untouched 0 does not.
        device.SetDepthState(device.CreateDepthState(GfxDepthDesc{0, 8}));
        device.SetStencilState(device.CreateStencilState(EqualStencil(0x80, 0xFF, 0)), 128);
        DrawNearPlaneQuadWithRays(device, camera, static_cast<uint32_t>(channels), Rectf{0.0f, 0.0f, 1.0f, 1.0f});
        stats.defaultDrawn = true;
    }

    // The probes blended over it, least important first.
    if (probes != nullptr && !probes->GetProbes().empty())
    {
        // A copy of the pointers is sorted, which leaves the manager's own list in its order.
        dynamic_array<const ReflectionProbe*> order(kMemTempAlloc);
        for (const ReflectionProbe* probe : probes->GetProbes())
            order.push_back(probe);
        SortDeferredProbes(order.data(), order.size());
        material.SetFloat(srcBlend, 5.0f);
        material.SetFloat(dstBlend, 10.0f);
        MeshRenderNodeData held;
        // The cube's draw data is held once for the whole loop and released after it, since each
        // probe's draw may use it.
        const bool haveCube = HoldBuiltinMeshDrawData("Cube.fbx", held);
        for (const ReflectionProbe* probe : order)
        {
            if (probe == nullptr)
                continue;
            GfxDeviceMatrixState saved;
            device.SaveMatrixState(saved);
            DrawDeferredProbe(device, setup, *probe, *global, forward, cameraDepth, haveCube ? &held.batch : nullptr,
                              stats);
            device.RestoreMatrixState(saved);
        }
        if (haveCube)
            held.Release();
    }
    // Takes the last probe's stencil test off, so that it does not restrict what the camera event
    // draws.
    SetDisabledStencil(device);
    camera.RunCameraEvent(kCameraEventAfterReflections);
    if (statsOut != nullptr)
        *statsOut = stats;
    return texture;
}

// A null reflections texture, which RenderDeferredReflections returns on failure, ends here before
// any state has been changed.
bool CompositeDeferredReflections(const DeferredReflectionsSetup& setup, RenderTexture* reflections,
                                  RenderTexture* lightingBuffer)
{
    PassContext* global = GetGlobalPassContextPtr();
    Shader* shader = setup.material != nullptr ? setup.material->GetShader() : nullptr;
    if (shader == nullptr || shader->GetPassCount() < 2 || reflections == nullptr || lightingBuffer == nullptr ||
        setup.camera == nullptr || global == nullptr || !IsGfxDeviceCreated())
        return false;
    Material& material = *setup.material;
    // In HDR both factors are 1, so the reflections are summed onto the buffer. In LDR the
    // destination factor is 0. The values also replace those the probe draws left on this
    // material.
    material.SetFloat(PropertyIDFromName("_SrcBlend"), setup.hdr ? 1.0f : 2.0f);
    material.SetFloat(PropertyIDFromName("_DstBlend"), setup.hdr ? 1.0f : 0.0f);
    SetGlobalTexture(*global, PropertyIDFromName("_CameraReflectionsTexture"), reflections);
    SetGlobalFloat(*global, PropertyIDFromName("_LightAsQuad"), 1.0f);
    const RenderSurfaceHandle color = lightingBuffer->GetColorSurfaceHandle();
    RenderTexture* active = lightingBuffer;
    RenderTexture::SetActiveSurfaces(1, &color, setup.depth, &active, 0, -1, 0, 0);
    int32_t channels = 0;
    if (!SetReflectionsPass(material, 1, *global, channels))
        return false;
    DrawNearPlaneQuadWithRays(GetGfxDevice(), *setup.camera, static_cast<uint32_t>(channels),
                              Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    return true;
}
