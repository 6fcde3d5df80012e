// The natives of Canvas, CanvasGroup and CanvasRenderer (UI.api) that read the root canvas, convert
// values or resolve engine objects; the others come from the member list.
#include "Runtime/Bindings/UIBindings.h"

#include "Managed/TarvoEngine/UI.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

// ---- Canvas --------------------------------------------------------------------------------------

qv::Ref<TarvoEngine::Camera> Canvas_get_worldCamera(qv::Ref<TarvoEngine::Canvas> self)
{
    return WrapperOf<TarvoEngine::Camera>(NativeReceiverOf<Canvas>(self).GetRootCanvas().GetCamera());
}

float Canvas_get_scaleFactor(qv::Ref<TarvoEngine::Canvas> self)
{
    return NativeReceiverOf<Canvas>(self).GetRootCanvas().GetScaleFactor();
}

float Canvas_get_referencePixelsPerUnit(qv::Ref<TarvoEngine::Canvas> self)
{
    return NativeReceiverOf<Canvas>(self).GetRootCanvas().GetReferencePixelsPerUnit();
}

int32_t Canvas_get_renderOrder(qv::Ref<TarvoEngine::Canvas> self)
{
    Canvas& canvas = NativeReceiverOf<Canvas>(self);
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}

void Canvas_set_sortingOrder(qv::Ref<TarvoEngine::Canvas> self, int32_t value)
{
    NativeReceiverOf<Canvas>(self).SetSortingOrder(static_cast<int16_t>(value));
}

int32_t Canvas_get_targetDisplay(qv::Ref<TarvoEngine::Canvas> self)
{
    return NativeReceiverOf<Canvas>(self).GetRootCanvas().GetTargetDisplay();
}

qv::Ref<TarvoEngine::Canvas> Canvas_get_rootCanvas(qv::Ref<TarvoEngine::Canvas> self)
{
    return WrapperOf<TarvoEngine::Canvas>(&NativeReceiverOf<Canvas>(self).GetRootCanvas());
}

// ---- CanvasRenderer ------------------------------------------------------------------------------

void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(qv::Ref<TarvoEngine::CanvasRenderer> self, TarvoEngine::Rect& rect)
{
    const float values[4] = {rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height};
    NativeReceiverOf<CanvasRenderer>(self).EnableRectClipping(values);
}

void CanvasRenderer_SetMaterial(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Material> material,
                                int32_t index)
{
    NativeReceiverOf<CanvasRenderer>(self).SetMaterial(NativeArgumentOrNull<Material>(material), index);
}

void CanvasRenderer_SetPopMaterial(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Material> material,
                                   int32_t index)
{
    NativeReceiverOf<CanvasRenderer>(self).SetPopMaterial(NativeArgumentOrNull<Material>(material), index);
}

void CanvasRenderer_SetTexture(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Texture> texture)
{
    NativeReceiverOf<CanvasRenderer>(self).SetTexture(NativeArgumentOrNull<Texture>(texture));
}

void CanvasRenderer_SetAlphaTexture(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Texture> texture)
{
    NativeReceiverOf<CanvasRenderer>(self).SetAlphaTexture(NativeArgumentOrNull<Texture>(texture));
}

void CanvasRenderer_SetMesh(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Mesh> mesh)
{
    NativeReceiverOf<CanvasRenderer>(self).SetMesh(NativeArgumentOrNull<Mesh>(mesh));
}

qv::Ref<TarvoEngine::Material> Canvas_GetDefaultCanvasMaterial()
{
    return WrapperOf<TarvoEngine::Material>(GetDefaultCanvasMaterial());
}

qv::Ref<TarvoEngine::Material> Canvas_GetETC1SupportedCanvasMaterial()
{
    return WrapperOf<TarvoEngine::Material>(GetETC1SupportedCanvasMaterial());
}

namespace
{
// The scripts rebuild their meshes here, before the canvases are batched; an exception is logged
// by the invocation and the frame goes on.
void SendWillRenderCanvases()
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().sendWillRenderCanvases;
    if (method.IsNull() || GetScriptRuntimeManagerPtr() == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

void InstallUIScriptingHooks()
{
    SetCanvasWillRenderScriptHook(&SendWillRenderCanvases);
}

// The native adaptors and tables generated from UI.api.
#include "Managed/TarvoEngine/UI.natives.inc"
