// A camera's depth and depth-normals textures: taken from the temporary pool before the camera's
// own set-up, drawn from its culling results with the depth pass (shadow-caster passes) and the
// depth-normals replacement pass between the camera's command buffers of the events around each,
// published as global textures, and returned to the pool when the camera's render is cleaned up.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/DepthPass.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum : int
{
    kDepthTextureBit = 1,
    kDepthNormalsTextureBit = 2,
};

// The OpenGL ES renderer codes: their depth passes leave another target bound.
bool IsGLESRenderer(int renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

void SetSoftParticles(bool on)
{
    static const int s_Keyword = ShaderKeywordRegistry::GetIndex("SOFTPARTICLES_ON");
    if (PassContext* context = GetGlobalPassContextPtr())
    {
        if (on)
            context->keywords.Enable(s_Keyword);
        else
            context->keywords.Disable(s_Keyword);
    }
}

void PublishTexture(const char* name, const char* lastName, const RenderTexture* texture)
{
    if (PassContext* context = GetGlobalPassContextPtr())
    {
        SetGlobalTexture(*context, PropertyIDFromName(name), texture);
        SetGlobalTexture(*context, PropertyIDFromName(lastName), texture);
    }
}

// A pooled texture of the camera's pixel size, named, point-filtered, active and cleared; null
// when the pool cannot give one (the pass is then skipped).
RenderTexture* TakeCameraTexture(int colorFormat, const char* name, const ColorRGBAf& clearColor)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, kDepthFormat24, colorFormat, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    GetGfxDevice().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, rgba, 1.0f, 0);
    return texture;
}
} // namespace

void Camera::UpdateDepthTextures(CullResults& results)
{
    SetSoftParticles(false);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool noSoft = m_Orthographic || quality == nullptr || !quality->GetCurrent().softParticles;
    const int path = CalculateRenderingPath(*this, results.renderingPath);
    const bool deferred = path == 2 || path == 3;
    if (!noSoft && deferred)
        SetSoftParticles(true);
    int mode = m_DepthTextureMode;
    // A deferred-shading camera's depth texture is the G-buffer's depth copy where the device makes
    // one. Its own pass runs elsewhere, on the light pre-pass path (drawn forward here), and for
    // what the copy lacks: the forward objects when the camera asks for the texture itself, and a
    // shadowed sun's screen-space collection.
    if (deferred)
    {
        const bool copied = path == 3 && DeviceCopiesDeferredDepth() && (mode & kDepthTextureBit) == 0 &&
                            !results.activeLights.directionalShadows;
        mode = (copied ? mode : mode | kDepthTextureBit) & ~kDepthNormalsTextureBit;
    }
    // Forward screen-space shadows read the depth texture: a shadowed directional light collects
    // its cascades through the graphics settings' shader. A replacement render draws none.
    else if (results.replacementShader == nullptr && results.activeLights.directionalShadows && ShadowsEnabled(true))
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        if (settings != nullptr && settings->GetCurrentTierSettings().useCascadedShadowMaps)
        {
            const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
            if (builtin.m_Mode != 0 && builtin.m_Shader.Dereference() != nullptr)
                mode |= kDepthTextureBit;
        }
    }
    if (mode == 0 || !IsGfxDeviceCreated() || !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] ||
        !IsValidToRender())
        return;
    if ((mode & kDepthTextureBit) != 0 && !noSoft)
        SetSoftParticles(true);
    if ((mode & kDepthTextureBit) != 0)
        RenderDepthTexture(results);
    if ((mode & kDepthNormalsTextureBit) != 0)
        RenderDepthNormalsTexture(results);
    if ((mode & (kDepthTextureBit | kDepthNormalsTextureBit)) != 0 && IsGLESRenderer(GetGfxDevice().GetRenderer()))
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

void Camera::RenderDepthTexture(CullResults& results)
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(m_DepthTexture);
    m_DepthTexture = TakeCameraTexture(kRTFormatDepth, "Camera DepthTexture", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    if (m_DepthTexture == nullptr)
        return;
    SetupRender(0);
    SharedRendererScene* scene = SharedRendererScene::Build(results);
    RunCameraEvent(kCameraEventBeforeDepthTexture, &scene->renderNodeQueue);
    RenderDepthPass(*scene, GetWorldToCameraMatrix(), ReplacementInfo(), 0);
    GetGfxDevice().SetNegativeScaleWinding(false);
    PublishTexture("_CameraDepthTexture", "_LastCameraDepthTexture", m_DepthTexture);
    RunCameraEvent(kCameraEventAfterDepthTexture, &scene->renderNodeQueue);
}

void Camera::RenderDepthNormalsTexture(CullResults& results)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = builtin.m_Mode != 0 ? builtin.m_Shader.Dereference() : nullptr;
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture =
        TakeCameraTexture(kRTFormatARGB32, "Camera DepthNormalsTexture", ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f));
    if (m_DepthNormalsTexture == nullptr)
        return;
    SetupRender(0);
    SharedRendererScene* scene = SharedRendererScene::Build(results);
    static const int32_t s_RenderType = ShaderTagRegistry::GetID("RenderType");
    RunCameraEvent(kCameraEventBeforeDepthNormalsTexture, &scene->renderNodeQueue);
    RenderReplacementPass(*scene, GetWorldToCameraMatrix(), *shader, s_RenderType);
    GetGfxDevice().SetNegativeScaleWinding(false);
    PublishTexture("_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture", m_DepthNormalsTexture);
    RunCameraEvent(kCameraEventAfterDepthNormalsTexture, &scene->renderNodeQueue);
}

void Camera::ReleaseDepthTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool != nullptr)
    {
        pool->ReleaseTempBuffer(m_DepthTexture);
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    }
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}
