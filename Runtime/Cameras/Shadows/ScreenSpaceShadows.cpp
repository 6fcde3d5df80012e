/*
 * Turns a light's cascaded shadow map into one screen-sized mask by drawing a full-screen quad
 * with the shader named in the graphics settings. CollectScreenSpaceShadows does the work: it
 * picks the shader pass through FindFilterPass, lets the light's command buffers run before and
 * after, and leaves the keyword set ready for the light's own pass. The keywords therefore change
 * twice, once for collecting and once for sampling the mask. The shadow map goes back to the pool
 * on each path out, while the returned mask stays with the caller. The cached material and the
 * logged flag are shared by all calls.
 */
#include "Runtime/Cameras/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
Material* s_CollectMaterial = nullptr;
bool s_DisabledLogged = false;

void SetKeyword(ShaderKeywordSet& keywords, const char* name, bool on)
{
    const int index = ShaderKeywordRegistry::GetIndex(name);
    if (on)
        keywords.Enable(index);
    else
        keywords.Disable(index);
}

int FindFilterPass(const Pallastre::SubShader& sub, const char* const* names)
{
    const int32_t tag = ShaderTagRegistry::GetID("ShadowmapFilter");
    // The order of the names outranks the order of the passes: a first choice found in the last
    // pass beats a second choice found in pass 0.
    for (; names[0][0] != '\0'; ++names)
    {
        const int32_t value = ShaderTagRegistry::GetID(names[0]);
        for (size_t p = 0; p < sub.passes.size(); ++p)
            if (sub.passes[p]->tags.Get(tag) == value)
                return static_cast<int>(p);
    }
    return 0;
}

// The light's command buffers of `event`, every pass bit.
void RunLightEvent(const SharedLightData& light, int event)
{
    PassContext* context = GetGlobalPassContextPtr();
    if (light.commandBuffers == nullptr || context == nullptr)
        return;
    // ExecuteCommandBuffers takes a node queue; these events have no nodes to offer, so an empty
    // one is passed.
    RenderNodeQueue none(kMemTempAlloc);
    light.commandBuffers->ExecuteCommandBuffers(event, 0xFFFFFFFFu, *context, none);
}

void ReleaseToPool(RenderTexture* texture)
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}
} // namespace

const char* const* ScreenSpaceShadowFilterNames(bool soft, bool inverseProjection)
{
    // The lists are static, so the returned pointer stays valid after the call.
    static const char* const kSoftInverse[] = {"PCF_5x5_FORCE_INV_PROJECTION_IN_PS", "PCF_5x5", ""};
    static const char* const kSoft[] = {"PCF_5x5", ""};
    static const char* const kHardInverse[] = {"HardShadow_FORCE_INV_PROJECTION_IN_PS", ""};
    static const char* const kNone[] = {""};
    if (soft)
        return inverseProjection ? kSoftInverse : kSoft;
    return inverseProjection ? kHardInverse : kNone;
}

bool ScreenSpaceSoftShadows(bool hasShadows, bool hasSoftShadows, int shadowType, float shadowDistance,
                            int qualityShadows, int shaderLevel)
{
    return hasShadows && hasSoftShadows && shadowType == 2 && shadowDistance > 0.0f && qualityShadows > 1 &&
           shaderLevel >= 30;
}

bool UsesInverseProjection(const Camera& camera)
{
    // An implicit projection answers false even when it is a perspective one; the matrix is looked
    // at only when it was set explicitly.
    if (camera.IsProjectionImplicit())
        return false;
    const Matrix4x4f& p = camera.GetProjectionMatrix();
    // A usual perspective matrix has the last row (0, 0, -1, 0) and gives true; an orthographic
    // one has (0, 0, 0, 1) and gives false.
    return !(p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f);
}

// Takes over shadowMap: the caller must not use it afterwards, whatever the result. On success the
// mask is left as the active render texture.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int shadowType, int projection, ShaderKeywordSet& keywords)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    Shader* shader = nullptr;
    if (settings != nullptr)
    {
        const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        if (builtin.m_Mode != 0)
            shader = builtin.GetShaderAndMaterial(s_CollectMaterial, 1);
    }
    if (shader == nullptr || s_CollectMaterial == nullptr)
    {
        if (!s_DisabledLogged)
            LogString("Screenspace cascaded shadow map support is disabled in graphics settings");
        s_DisabledLogged = true;
        ReleaseToPool(shadowMap);
        return nullptr;
    }
    // Clears what an earlier light may have left in the set, so the collecting variant depends on
    // this light alone.
    for (const char* name :
         {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"})
        SetKeyword(keywords, name, false);
    SetKeyword(keywords, "SHADOWS_DEPTH", true);
    SetKeyword(keywords, "SHADOWS_SPLIT_SPHERES", projection == 1 && shadowType != 0);

    // No texture: nothing is drawn, the camera's target is left as it is.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* target =
        pool != nullptr ? pool->GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, 0, 0, 1) : nullptr;
    // SetActive is tried last, so without a texture or a device the active target is not touched.
    if (target == nullptr || !IsGfxDeviceCreated() || !RenderTexture::SetActive(target))
    {
        ReleaseToPool(target);
        ReleaseToPool(shadowMap);
        return nullptr;
    }
    target->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The mask starts white and stays so if no pass can be drawn below; it is still returned in
    // that case.
    device.Clear(kGfxClearColor, white, 1.0f, 0);

    const QualitySettings* quality = GetQualitySettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();
    // Missing build settings count as allowing both kinds of shadow, whereas missing quality
    // settings give the hard filter.
    const bool soft =
        quality != nullptr &&
        ScreenSpaceSoftShadows(build == nullptr || build->hasShadows, build == nullptr || build->hasSoftShadows,
                               shadowType, quality->GetCurrent().shadowDistance, quality->GetCurrent().shadows,
                               GetGraphicsCaps().shaderLevel);
    const Pallastre::RuntimeShader* runtime = shader->GetRuntime();
    const int active = shader->GetActiveSubShaderIndex();
    PassContext* context = GetGlobalPassContextPtr();
    if (runtime != nullptr && context != nullptr && active >= 0 &&
        static_cast<size_t>(active) < runtime->subShaders.size())
    {
        Pallastre::SubShader& sub = *runtime->subShaders[static_cast<size_t>(active)];
        const int passIndex = FindFilterPass(sub, ScreenSpaceShadowFilterNames(soft, UsesInverseProjection(camera)));
        // Runs before the matrices are set, so matrices changed by the light's command buffers do
        // not disturb the quad.
        RunLightEvent(light, kLightEventBeforeScreenSpaceMask);
        Matrix4x4f ortho;
        // Maps 0 to 1 onto the whole target, so the corner values serve both as positions and as
        // texture coordinates. The vertex depth of 0.1 lies inside the -1 to 100 range.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetTexture(PropertyIDFromName("_ShadowMapTexture"), shadowMap);
        // The pass picks its variant by the collecting keywords, not the global ones.
        DrawPassContext working(*context);
        working.Get().keywords = keywords;
        const int32_t channels =
            s_CollectMaterial->ApplyPass(*sub.passes[static_cast<size_t>(passIndex)], working.Get(), shader, passIndex);
        // -1 means the pass could not be applied, so nothing is drawn.
        if (channels != -1)
        {
            device.ApplyShaderProperties(sheet);
            const Matrix4x4f& clipToWorld = camera.GetClipToWorldMatrix();
            const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
            device.ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
            static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            for (const float* corner : kCorners)
            {
                Vector3f world;
                // Each corner is taken on the far plane (clip z = 1): corner (1, 0) becomes clip
                // (1, -1, 1). Its view-space position goes out as a second texture coordinate,
                // which interpolates into a ray for each pixel.
                clipToWorld.PerspectiveMultiplyPoint3(Vector3f(corner[0] * 2 - 1, corner[1] * 2 - 1, 1.0f), world);
                Vector3f ray = worldToCamera.MultiplyPoint3(world);
                // The camera looks along negative z, so the flip makes the ray's depth positive.
                ray.z = -ray.z;
                device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
                device.ImmediateTexCoord(1, ray.x, ray.y, ray.z);
                device.ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    // Waits until here because the quad samples the shadow map.
    ReleaseToPool(shadowMap);

    SetKeyword(keywords, "SHADOWS_SOFT", shadowType == 2);
    if (shadowType != 0 && projection == 1)
        SetKeyword(keywords, "SHADOWS_SPLIT_SPHERES", true);
    else
        for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SPLIT_SPHERES"})
            SetKeyword(keywords, name, false);
    SetKeyword(keywords, "SHADOWS_DEPTH", false);
    SetKeyword(keywords, "SHADOWS_CUBE", false);
    // Comes after the else branch above, which would otherwise clear it again.
    SetKeyword(keywords, "SHADOWS_SCREEN", true);
    // Runs even when no pass was drawn, unlike the event before the mask.
    RunLightEvent(light, kLightEventAfterScreenSpaceMask);
    return target;
}

void ResetScreenSpaceShadows()
{
    s_CollectMaterial = nullptr;
    s_DisabledLogged = false;
}
