/*
 * Draws a deferred camera's lights into its lighting buffer, one after another.
 * PrepareDeferredLights turns the culled light list into entries, either copying a shadow map
 * already in the cache or preparing a shadow job. RenderDeferredLights saves device state, draws
 * the entries and restores the state. For one light, PlanDeferredLight picks shape, stencil, cull
 * and depth states without touching the device; then the shadow map is rendered, the shader values
 * set, the volume optionally marked in the stencil and the light drawn. Entries point into the
 * ActiveLights list, so that list must stay unchanged until the draws are done, and
 * ReleaseDeferredLights gives the jobs back.
 */
#include "Runtime/Cameras/RenderLoops/DeferredLights.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/ShadowKeywords.h"
#include "Runtime/Cameras/RenderLoops/ViewportQuad.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Cameras/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Cameras/Shadows/ShadowMapCache.h"
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Stencil values for the plans below. kVolumeMarkBit is the one bit the light draws write; the
// remaining bits are read but left as they are.
enum
{
    kCompareEqual = 3,
    kCompareGreater = 5,
    kCompareNotEqual = 6,
    kCompareAlways = 8,
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilInvert = 5,
    kVolumeMarkBit = 0x10,
    kLightVolumeExtra = 0xC0,
};

// Gives both faces the same test and operations. The operations are taken in the order pass, fail,
// depth fail, so check the order when adding a call: swapped arguments still compile.
GfxStencilDesc Stencil(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail)
{
    GfxStencilDesc d{};
    d.enabled = 1;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.frontFunc = d.backFunc = func;
    d.frontPass = d.backPass = pass;
    d.frontFail = d.backFail = fail;
    d.frontZFail = d.backZFail = zfail;
    return d;
}

// A layer contributes its bit when the mask leaves it out and the table gives it a bit; a negative
// entry means the layer has none and cannot be excluded here. With layer 8 missing from the mask
// and bitOfLayer[8] equal to 2, the result is 0x04.
uint8_t ExcludedLayerBits(uint32_t cullingMask, const LightLayerStencilTable& layers)
{
    uint8_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && layers.bitOfLayer[layer] >= 0)
            bits = static_cast<uint8_t>(bits | (1u << layers.bitOfLayer[layer]));
    return bits;
}
} // namespace

bool IsDeferredLightDrawable(const SharedLightData& light)
{
    // A NaN or infinity here would spread into the volume's scale and the projection matrices, so
    // the light is refused before a plan is made. The cotangent is tested as well as the angle
    // because the matrices use it directly.
    if (std::isfinite(light.m_Range) && std::isfinite(light.m_SpotAngle) && std::isfinite(light.spotCotangent) &&
        std::isfinite(light.m_CookieSize))
        return true;
    char message[320];
    std::snprintf(message, sizeof(message),
                  "%s has a range, spot angle or cookie size that is not a finite number; it is not drawn",
                  LightWarningSubject(light).c_str());
    LogMessageOnce(message, kLogModeWarning, light.ReportInstanceID());
    return false;
}

DeferredLightPlan PlanDeferredLight(const DeferredLightInput& input, const LightLayerStencilTable& layers,
                                    int qualityShadows)
{
    const SharedLightData& light = *input.light;
    const bool local = light.m_Type == kLightSpot || light.m_Type == kLightPoint;
    DeferredLightPlan plan;
    // A volume cut by both clip planes has neither its front nor its back faces whole, so a quad
    // replaces it. A directional light has no volume at all.
    plan.asQuad = (input.crossesNearPlane && input.crossesFarPlane) || light.m_Type == kLightDirectional;
    // Marking counts front and back faces, so it needs a volume clipped by neither plane. Lights
    // with a nonzero bakeUsage are drawn unmarked and rely on the depth test and the G-buffer
    // bits.
    plan.mark = !input.crossesNearPlane && !input.crossesFarPlane && input.bakeUsage == 0 && local;
    plan.excludedBits = ExcludedLayerBits(light.m_CullingMask, layers);

    // The draw passes where the stencil equals the reference under the read mask. Excluded bits
    // are in the mask but not in the reference, so a pixel carrying one fails. With excluded bits
    // 0x04, a realtime light has mask 0x84 and reference 0x80: stencil 0x80 passes, 0x84 fails,
    // and 0xC0 passes because 0x40 is not read. A mixed light has mask 0xC4 and reference 0xC0, so
    // it also demands 0x40.
    const uint8_t ref = input.bakeUsage == 1 ? 0x40 : 0x00;
    const uint8_t readMask = static_cast<uint8_t>(0x80 | plan.excludedBits | ref);
    plan.drawReference = static_cast<uint8_t>(0x80 + ref);
    if (plan.mark)
    {
        // After a mark the draw also demands bit 0x10, making the reference 0x90. The three
        // operations zero that bit whether the pixel passes or fails, which leaves it clear for
        // the next light's mark; the write mask protects the G-buffer bits.
        plan.drawReference = static_cast<uint8_t>(plan.drawReference | kVolumeMarkBit);
        plan.drawStencil = Stencil(static_cast<uint8_t>(readMask | kVolumeMarkBit), kVolumeMarkBit, kCompareEqual,
                                   kStencilZero, kStencilZero, kStencilZero);
        plan.markReference = static_cast<uint8_t>(plan.excludedBits | kLightVolumeExtra);
        // The bit flips once for every face behind the surface. A surface inside the volume has
        // just the back face behind it, so the bit ends set; in front of the volume it flips twice
        // and behind it not at all, so it ends clear. With excluded layers, pixels whose whole
        // stencil equals the mark reference are skipped, for example 0xC4 for excluded bits 0x04;
        // other excluded pixels may be marked, but the light draw's own test rejects them.
        plan.markStencil = Stencil(0xFF, kVolumeMarkBit, plan.excludedBits != 0 ? kCompareNotEqual : kCompareAlways,
                                   kStencilKeep, kStencilKeep, kStencilInvert);
    }
    else
        plan.drawStencil = Stencil(readMask, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep, kStencilKeep);

    // A volume holding the camera but ending before the far plane: its back faces behind the surface.
    if (input.crossesNearPlane && !input.crossesFarPlane && local)
    {
        // With the camera inside, the near plane cuts the front faces away, so front faces are
        // culled and the back faces drawn. The greater test keeps pixels whose surface lies nearer
        // than the back face.
        plan.cullMode = 1;
        plan.depthFunc = kCompareGreater;
    }

    // A point light covering more than a quarter of the viewport height gets the icosphere; at
    // exactly 0.25 it still gets the icosahedron. Any other type keeps the quad value, for which
    // no mesh is found, and RenderDeferredLight then falls back to a quad.
    if (!plan.asQuad && light.m_Type == kLightSpot)
        plan.mesh = kDeferredLightPyramid;
    else if (!plan.asQuad && light.m_Type == kLightPoint)
        plan.mesh = input.screenRectHeight > 0.25f ? kDeferredLightIcosphere : kDeferredLightIcosahedron;

    // Having shadow data is not enough: a cached map is ignored too when the quality level has
    // shadows off or the light's own type is 0.
    plan.renderShadows = input.hasShadowData && qualityShadows != 0 && light.m_Shadows.m_Type != 0;
    plan.shadowType = plan.renderShadows ? light.m_Shadows.m_Type : 0;
    // A soft light at hard-only quality is lowered to hard: type 2 with quality 1 gives 1.
    if (plan.shadowType == 2 && qualityShadows == 1)
        plan.shadowType = 1;
    return plan;
}

// The products apply right to left: world to light space first, the move by 0.5 to the centre of
// the unit square last.
Matrix4x4f DeferredWorldToLightMatrix(const SharedLightData& light)
{
    Matrix4x4f out = light.worldToLight;
    if (light.m_Type == kLightPoint)
        return out;
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    if (light.m_Type == kLightDirectional)
    {
        // With a cookie size of 10, light-space x from -5 to 5 maps to 0 to 1. A size of 0 gives
        // scale 0 rather than a division by zero, so every point lands on 0.5. Depth is flattened
        // to 0.
        const float inverse = light.m_CookieSize != 0.0f ? 1.0f / light.m_CookieSize : 0.0f;
        s.SetScale(Vector3f(inverse, inverse, 0.0f));
        out = t;
        out *= s;
        out *= light.worldToLight;
        return out;
    }
    // The cone: x and y by the cotangent of its half angle, w the depth along it (near 0).
    Matrix4x4f p = Matrix4x4f::identity;
    // Both x and w come out negated, so the signs cancel in the divide. With cotangent 1, the
    // light-space point (2, 0, 4) becomes x = -1 and w = -4; the move adds 0.5 times w, giving x =
    // -3, and -3 / -4 = 0.75. The cone's edge at x = 4 gives 1, the axis 0.5.
    p.Get(0, 0) = p.Get(1, 1) = light.spotCotangent;
    p.Get(2, 2) = -1.0f;
    p.Get(2, 3) = 0.0f;
    p.Get(3, 2) = -1.0f;
    p.Get(3, 3) = 0.0f;
    s.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
    out = t;
    out *= p;
    out *= s;
    out *= light.worldToLight;
    return out;
}

void PrepareDeferredLights(DeferredLightEntries& entries, const ActiveLights& lights, CullResults& results,
                           const MinMaxAABB& receiverBounds, const ShadowMapCache* cache)
{
    // Jobs from an earlier call are released first, so the same entries can be filled again
    // without losing them.
    ReleaseDeferredLights(entries);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool shadows =
        quality != nullptr && quality->GetCurrent().shadows != 0 && results.shadows != nullptr && IsGfxDeviceCreated();
    // The radius is written under the same condition that lets jobs be prepared. It is read when a
    // job's map is drawn, so a value left from before is not used while shadows are off.
    if (shadows)
        entries.shadowFadeRadius = GetShadowFadeCenterAndType(GetGfxDevice(), results.shadows->setup);
    // The margin gives flat bounds some thickness: a floor with equal minimum and maximum y
    // becomes 0.02 thick.
    MinMaxAABB box = receiverBounds;
    box.m_Min = box.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
    box.m_Max = box.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    // The cache is asked first, and a hit means no job is prepared. The hit is taken even with
    // shadows off, since the plan makes that decision later. A shadowIndex of -1 means the light
    // has no shadow to prepare.
    auto entryOf = [&](const ActiveLight& light)
    {
        DeferredLightEntry entry;
        entry.active = &light;
        const ShadowReceiverData* cached =
            cache != nullptr && light.light != nullptr ? cache->Find(light.light->ownerInstanceID) : nullptr;
        if (cached != nullptr)
            entry.cached = *cached;
        else if (shadows && light.shadowIndex != -1)
            entry.shadowJob = PrepareShadowMap(results, light, box);
        return entry;
    };
    // The sum is clamped at both ends, to 0 and to the list's size, before it is used as an index
    // limit. When there is a main light it sits at index 0, so the loop starts at 1 to avoid
    // drawing it twice.
    const int count =
        lights.counts[kActiveDirectional] + lights.counts[kActiveSpotOnScreen] + lights.counts[kActivePointOnScreen];
    const size_t end = std::min(static_cast<size_t>(std::max(count, 0)), lights.lights.size());
    const size_t first = lights.hasMainLight ? 1 : 0;
    entries.additional.reserve(end > first ? end - first : 0);
    for (size_t i = first; i < end; ++i)
        if (lights.lights[i].onScreen && lights.lights[i].light != nullptr)
            entries.additional.push_back(entryOf(lights.lights[i]));
    // Unlike the additional lights, the main light is taken without looking at its onScreen flag.
    if (lights.hasMainLight && !lights.lights.empty() && lights.lights[0].light != nullptr)
        entries.main = entryOf(lights.lights[0]);
}

// The jobs must be released before the entries are dropped, because the entries hold the pointers
// used here. Cached maps are not released. Resetting the main entry makes its active pointer null,
// which the draw reads as no main light.
void ReleaseDeferredLights(DeferredLightEntries& entries)
{
    for (DeferredLightEntry& entry : entries.additional)
        ReleaseShadowMapJobHeader(entry.shadowJob);
    entries.additional.clear();
    ReleaseShadowMapJobHeader(entries.main.shadowJob);
    entries.main = DeferredLightEntry();
}

namespace
{
struct DeferredLightNames
{
    int32_t lightPos = PropertyIDFromName("_LightPos");
    int32_t lightDir = PropertyIDFromName("_LightDir");
    int32_t lightColor = PropertyIDFromName("_LightColor");
    int32_t lightAsQuad = PropertyIDFromName("_LightAsQuad");
    int32_t worldToLight = PropertyIDFromName("tarvo_WorldToLight");
    int32_t srcBlend = PropertyIDFromName("_SrcBlend");
    int32_t dstBlend = PropertyIDFromName("_DstBlend");
    int32_t normals = PropertyIDFromName("_CameraNormalsTexture");
    int32_t lastNormals = PropertyIDFromName("_LastCameraNormalsTexture");
};

// The names are turned into IDs once, on the first call, and reused for later lights.
const DeferredLightNames& LightNames()
{
    static const DeferredLightNames names;
    return names;
}

// Indexed by DeferredLightMesh, so the order must follow that enum; slot 0, the quad, has no mesh.
const char* const kLightVolumeMeshNames[4] = {nullptr, "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};

// Holds the built-in volume mesh of the plan's kind; false when the resources have none.
bool HoldLightVolumeMesh(int kind, MeshRenderNodeData& out)
{
    if (kind <= kDeferredLightQuad || kind > kDeferredLightPyramid)
        return false;
    return HoldBuiltinMeshDrawData(kLightVolumeMeshNames[kind], out);
}

// The unit volume placed over the light: the pyramid scaled to the cone at its range, the spheres
// by the range about the light.
Matrix4x4f LightVolumeMatrix(const SharedLightData& light)
{
    Matrix4x4f m;
    if (light.m_Type == kLightSpot)
    {
        // The cone's radius at its range is the range over the cotangent of the half angle: range
        // 10 and cotangent 2 give 5. A zero cotangent falls back to the range.
        const float side = light.spotCotangent != 0.0f ? light.m_Range / light.spotCotangent : light.m_Range;
        m = light.lightToWorld;
        Matrix4x4f s;
        s.SetScale(Vector3f(side, side, light.m_Range));
        m *= s;
        return m;
    }
    // The light's rotation is left out, as a sphere about its position needs none.
    m.SetTranslate(light.GetPosition());
    Matrix4x4f s;
    s.SetScale(Vector3f(light.m_Range, light.m_Range, light.m_Range));
    m *= s;
    return m;
}

// The light's screen area with the pass applied: the volume mesh, or a quad over `rect` at the
// near plane (unit-square projection, identity view).
void DrawLightVolume(GfxDevice& device, const Camera& camera, uint32_t channels, const MeshBatchData* volume,
                     const Matrix4x4f& world, const Rectf& rect)
{
    // The world matrix matters just for a volume and the rectangle just for a quad; a null volume
    // selects the quad.
    if (volume != nullptr)
    {
        DrawMeshWithPass(device, channels, *volume, -1, world);
        return;
    }
    DrawNearPlaneQuadWithRays(device, camera, channels, rect);
}

// Draws the entry's shadow map and binds it (or the screen-space mask a cascaded sun's map is
// collected into, or the map the cache holds) for the light pass: what the light samples, its map
// null when the light draws unshadowed. The lighting buffer and the camera's matrices come back
// afterwards.
ShadowReceiverData RenderDeferredLightShadows(const DeferredLightsSetup& setup, const DeferredLightEntry& entry,
                                              const DeferredLightPlan& plan, PassContext& passState, int projection)
{
    GfxDevice& device = GetGfxDevice();
    // A cached map is bound without rendering, so the target and matrices are untouched and need
    // no restoring.
    if (entry.cached.map != nullptr)
    {
        SetLightShadowProperties(device, &entry.cached, passState.properties, passState.keywords, projection,
                                 SoftShadowsAllowedForShaders());
        return entry.cached;
    }
    // Reached when the plan wants shadows and nothing is cached; hasShadowData then guarantees
    // that the job is not null.
    ShadowMapJobHeader& job = *entry.shadowJob;
    const SharedLightData& light = *entry.active->light;
    RenderTexture* map = RenderShadowMap(job);
    ShadowReceiverData data;
    if (map != nullptr && job.lightType == kLightDirectional && job.tierCascades)
    {
        SetCascadeShaderParams(device, job.worldToShadow, job.splits.count, job.splits.distances, job.cascades,
                               passState.keywords);
        // From here on the map is the screen-space result, not the cascaded one; the flag records
        // this for KeepOrReleaseShadowMap.
        map = CollectScreenSpaceShadows(*setup.camera, light, map, plan.shadowType, projection, passState.keywords);
        data.screenSpace = true;
    }
    else if (map != nullptr && job.lightType == kLightDirectional && job.splits.count > 1)
    {
        // Cascades without the screen-space collection: unshadowed, as on the forward path.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(map);
        map = nullptr;
    }
    // Drawing the shadow map leaves its own target and matrices behind. They are put back even
    // when no map came out, because the light is still drawn, unshadowed.
    setup.camera->SetupRender(kRenderFlagSetupViewport);
    if (setup.lightingBuffer != nullptr)
    {
        const RenderSurfaceHandle color = setup.lightingBuffer->GetColorSurfaceHandle();
        RenderTexture* texture = setup.lightingBuffer;
        RenderTexture::SetActiveSurfaces(1, &color, setup.depth, &texture, 0, -1, 0, 0);
    }
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetNegativeScaleWinding(false);
    if (map == nullptr)
    {
        // The cascade setup above may already have changed the keywords, so they are cleared again
        // before returning empty data.
        ClearShadowKeywords(passState.keywords);
        return ShadowReceiverData();
    }
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The light is kept with the map because its owner's ID becomes the cache key later.
    data.light = &light;
    data.map = map;
    data.worldToShadow = job.worldToShadow[0];
    data.lightType = job.lightType;
    data.shadowType = plan.shadowType;
    data.shadowData = ComputeLightShadowData(setup.camera->GetFar(), light.m_Shadows.m_Strength,
                                             quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f,
                                             setup.lights->shadowFadeRadius);
    SetLightShadowProperties(device, &data, passState.properties, passState.keywords, projection,
                             SoftShadowsAllowedForShaders());
    return data;
}

// A map this light drew: kept for the forward loop's receivers (a sun's only as its screen-space
// mask, which a forward object samples the same way), else back to the pool.
void KeepOrReleaseShadowMap(const DeferredLightsSetup& setup, const DeferredLightEntry& entry,
                            const ShadowReceiverData& shadow)
{
    // A map that came from the cache stays there; releasing it here would take it from its other
    // users.
    if (shadow.map == nullptr || entry.cached.map != nullptr)
        return;
    if (setup.shadowCache != nullptr && setup.forwardReceivers &&
        (shadow.lightType != kLightDirectional || shadow.screenSpace))
    {
        // The key is the one PrepareDeferredLights looks up, so a later lookup for the same owner
        // can find this map.
        setup.shadowCache->Insert(shadow.light->ownerInstanceID, shadow);
        return;
    }
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(shadow.map);
}

// The order matters: shadows come first because they change the target and shader state, then the
// light's values, the mark and the shading draw. The mesh and the map are let go last, after the
// draws that use them.
void RenderDeferredLight(const DeferredLightsSetup& setup, const DeferredLightEntry& entry, PassContext& passState,
                         const LightTextures& textures, int qualityShadows, int projection, DeferredLightStats& stats)
{
    const ActiveLight& active = *entry.active;
    const SharedLightData& light = *active.light;
    if (!IsDeferredLightDrawable(light))
    {
        ++stats.skipped;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const DeferredLightNames& names = LightNames();
    Camera& camera = *setup.camera;
    Material& material = *setup.material;
    DeferredLightInput input;
    input.light = &light;
    input.bakeUsage = active.bakeUsage;
    input.crossesNearPlane = active.crossesNearPlane;
    input.crossesFarPlane = active.crossesFarPlane;
    input.screenRectHeight = active.screenRects[0].height;
    input.hasShadowData = entry.shadowJob != nullptr || entry.cached.map != nullptr;
    DeferredLightPlan plan = PlanDeferredLight(input, *setup.layers, qualityShadows);
    MeshRenderNodeData held;
    // A true result means the mesh is held and must be released at the end.
    const bool haveVolume = !plan.asQuad && HoldLightVolumeMesh(plan.mesh, held);
    if (!haveVolume && !plan.asQuad)
    {
        // No volume to draw: its screen rectangle instead, lit by the G-buffer bits alone.
        plan.asQuad = true;
        // The volume's states do not suit a quad. The greater test would reject a quad at the near
        // plane, and the marked stencil would wait for a bit nobody sets. Planning again with both
        // planes crossed yields the unmarked stencil with the same excluded bits, and the
        // reference loses 0x10.
        plan.mark = false;
        plan.cullMode = 2;
        plan.depthFunc = 4;
        plan.drawStencil = PlanDeferredLight(DeferredLightInput{&light, active.bakeUsage, true, true, 0.0f, false},
                                             *setup.layers, qualityShadows)
                               .drawStencil;
        plan.drawReference = static_cast<uint8_t>(0x80 + (active.bakeUsage == 1 ? 0x40 : 0));
    }

    // Keywords live in the shared pass context, so the previous light's shadow keywords are
    // cleared before this light may set its own.
    SetLightKeywords(active, passState.keywords);
    ClearShadowKeywords(passState.keywords);
    const ShadowReceiverData shadow = plan.renderShadows
                                          ? RenderDeferredLightShadows(setup, entry, plan, passState, projection)
                                          : ShadowReceiverData();
    stats.shadowed += shadow.map != nullptr ? 1u : 0u;
    SetGlobalMatrix(passState, device, names.worldToLight, DeferredWorldToLightMatrix(light));
    SetLightColorAndTexture(device, active, passState.properties, textures, 1.0f);
    const Vector3f position = light.GetPosition();
    const Vector3f direction = light.GetForward();
    const float range = light.GetEffectiveRange();
    // The w component carries the inverse squared range: range 10 gives 0.01, and range 0 gives 0
    // instead of infinity.
    SetGlobalVector(passState, device, names.lightPos,
                    Vector4f(position.x, position.y, position.z, range != 0.0f ? 1.0f / (range * range) : 0.0f));
    SetGlobalVector(passState, device, names.lightDir, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    SetGlobalVector(passState, device, names.lightColor, light.shaderRecord.color);
    SetGlobalFloat(passState, names.lightAsQuad, plan.asQuad ? 1.0f : 0.0f);
    // The material is shared by the lights, and these factors must be written before SetPass below
    // so that the pass picks them up.
    material.SetFloat(names.srcBlend, setup.hdr ? 1.0f : 2.0f);
    material.SetFloat(names.dstBlend, setup.hdr ? 1.0f : 0.0f);

    const Matrix4x4f world = LightVolumeMatrix(light);
    const MeshBatchData* volume = haveVolume ? &held.batch : nullptr;
    // A directional light covers the whole viewport; other lights use their first screen
    // rectangle.
    const Rectf rect = light.m_Type == kLightDirectional ? Rectf{0.0f, 0.0f, 1.0f, 1.0f} : active.screenRects[0];
    if (plan.mark && volume != nullptr)
    {
        const int32_t markChannels = SetupLightVolumeStencilMark(device, passState, plan);
        if (markChannels != -1)
        {
            DrawLightVolume(device, camera, static_cast<uint32_t>(markChannels), volume, world, rect);
            ++stats.marked;
        }
        // Done whether or not the mark was drawn, since the light draw after it must write colour.
        RestoreColorWrites(device);
    }
    Shader* shader = material.GetShader();
    int32_t channels = 0;
    if (shader != nullptr && material.SetPass(0, passState, shader->GetActiveSubShaderIndex(), &channels))
    {
        // Set after SetPass, so the plan's states replace those the pass brings and are in force
        // for the draw.
        device.SetStencilState(device.CreateStencilState(plan.drawStencil), plan.drawReference);
        device.SetRasterState(device.CreateRasterState(GfxRasterDesc{plan.cullMode, 0, 0.0f}));
        device.SetDepthState(device.CreateDepthState(GfxDepthDesc{0, plan.depthFunc}));
        DrawLightVolume(device, camera, static_cast<uint32_t>(channels), plan.asQuad ? nullptr : volume, world, rect);
        stats.asQuads += plan.asQuad ? 1u : 0u;
        ++stats.drawn;
    }
    if (haveVolume)
        held.Release();
    KeepOrReleaseShadowMap(setup, entry, shadow);
}
} // namespace

int32_t SetupLightVolumeStencilMark(GfxDevice& device, PassContext& passState, const DeferredLightPlan& plan)
{
    Material* stencilWrite = GetStencilWriteMaterial();
    int32_t channels = -1;
    // A failure returns before any of the mark states below is set.
    if (stencilWrite == nullptr || !stencilWrite->SetPass(0, passState, 0, &channels))
        return -1;
    GfxBlendDesc blend = MakeOpaqueBlendDesc();
    blend.targets[0].writeMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    // Nothing is culled, because the mark needs front and back faces alike. The less-equal depth
    // test fails where a face lies behind the surface, and that failure triggers the invert.
    device.SetRasterState(device.CreateRasterState(GfxRasterDesc{0, 0, 0.0f}));
    device.SetDepthState(device.CreateDepthState(GfxDepthDesc{0, 4}));
    device.SetStencilState(device.CreateStencilState(plan.markStencil), plan.markReference);
    return channels;
}

// Restores the blend state alone; the light draw sets its own stencil, raster and depth states.
void RestoreColorWrites(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(MakeOpaqueBlendDesc()));
}

DeferredLightStats RenderDeferredLights(const DeferredLightsSetup& setup)
{
    DeferredLightStats stats;
    PassContext* global = GetGlobalPassContextPtr();
    // A missing input returns zero counts before any state changes, and neither lighting event
    // runs.
    if (setup.camera == nullptr || setup.material == nullptr || setup.lights == nullptr || setup.layers == nullptr ||
        global == nullptr || !IsGfxDeviceCreated())
        return stats;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *setup.camera;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings, shadows are off and the projection value is 1.
    const int qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    LightTextures textures;
    GetForwardLightTextures(textures);

    // Wireframe would leave the quads and volumes unfilled, so it is turned off here and put back
    // at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetNegativeScaleWinding(false);
    GfxDeviceMatrixState saved;
    device.SaveMatrixState(saved);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Bound before the first event, so its handlers find the lighting buffer active. A null buffer
    // keeps the current targets.
    if (setup.lightingBuffer != nullptr)
    {
        const RenderSurfaceHandle color = setup.lightingBuffer->GetColorSurfaceHandle();
        RenderTexture* texture = setup.lightingBuffer;
        RenderTexture::SetActiveSurfaces(1, &color, setup.depth, &texture, 0, -1, 0, 0);
    }
    camera.RunCameraEvent(kCameraEventBeforeLighting);
    for (const DeferredLightEntry& entry : setup.lights->additional)
        RenderDeferredLight(setup, entry, *global, textures, qualityShadows, projection, stats);
    if (setup.lights->main.active != nullptr)
        RenderDeferredLight(setup, setup.lights->main, *global, textures, qualityShadows, projection, stats);
    // Leaves no shadow keyword of the last light in the global context for later draws.
    ClearShadowKeywords(global->keywords);
    // Value initialisation leaves the stencil test disabled; the full masks and the always test
    // complete a neutral state, so later draws do not inherit a light's stencil.
    GfxStencilDesc disabled{};
    disabled.readMask = disabled.writeMask = 0xFF;
    disabled.frontFunc = disabled.backFunc = kCompareAlways;
    device.SetStencilState(device.CreateStencilState(disabled), 0);
    device.RestoreMatrixState(saved);
    device.SetWireframe(wireframe);
    // Runs after the matrices and wireframe are restored, so handlers see the caller's values.
    camera.RunCameraEvent(kCameraEventAfterLighting);
    return stats;
}
