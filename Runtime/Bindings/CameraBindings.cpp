// The natives of Camera that do more than one native expression: the point-to-ray conversion, the
// camera lists and the event raycasts (their raycast helper serves the list's RaycastTry line); the
// script callbacks' hooks.
#include "Runtime/Bindings/CameraBindings.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Camera.raisers.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingChecks.h"

#include <cmath>

static_assert(sizeof(TarvoEngine::Rect) == sizeof(Rectf), "both rectangles are four floats");

namespace
{
// The game object a ray from this camera hits on a layer the camera both renders and sends events
// to, never layer 2; the mask argument does not take part. Null for every failed precondition.
qv::Ref<TarvoEngine::GameObject> CameraRaycast(const Camera& camera, const TarvoEngine::Ray& ray, float distance)
{
    IRaycast* raycast = GetRaycastInterface();
    if (!(distance >= 1.1920929e-7f) || raycast == nullptr)
        return nullptr;
    const Vector3f direction = ToNative(ray.m_Direction);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 1e-5f))
        return nullptr;
    const int32_t mask = static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~4u);
    RaycastHit hit{};
    if (!raycast->Raycast(ToNative(ray.m_Origin), direction / length, hit, distance, mask, kQueryTriggerUseGlobal))
        return nullptr;
    return WrapperOf<TarvoEngine::GameObject>(raycast->GetHitGameObject(hit));
}
} // namespace

void InstallCameraScriptingHooks()
{
    using namespace TarvoEngine::ManagedRaise;
    CameraScriptHooks hooks;
    hooks.preRender = [](Camera& camera) { Camera_FireOnPreRender(&camera); };
    hooks.postRender = [](Camera& camera) { Camera_FireOnPostRender(&camera); };
    SetCameraScriptHooks(hooks);
    static bool s_Registered = false;
    if (!s_Registered)
        s_Registered =
            GetGlobalCallbacks().cameraPreCull.Register([](Camera* camera) { Camera_FireOnPreCull(camera); });
}

void Camera_INTERNAL_CALL_ScreenPointToRay(qv::Ref<TarvoEngine::Camera> self, TarvoEngine::Vector3& position,
                                           TarvoEngine::Ray& value)
{
    const Ray ray = NativeReceiverOf<Camera>(self).ScreenPointToRay(ToNative(position));
    value.m_Origin = ManagedValueOf(ray.m_Origin);
    value.m_Direction = ManagedValueOf(ray.m_Direction);
}

// Screen cameras first, then render-texture cameras, each in depth order; elements after the last
// camera keep what they held.
int32_t Camera_GetAllCameras(qv::Ref<qv::Array<qv::Ref<TarvoEngine::Camera>>> cameras)
{
    CheckArgumentNotNull(cameras.get());
    const RenderManager* manager = GetRenderManagerPtr();
    const int32_t count = manager != nullptr ? manager->GetCameraCount() : 0;
    if (cameras->Length() < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    if (manager == nullptr)
        return 0;
    int32_t written = 0;
    for (const dynamic_array<int32_t>* list : {&manager->GetOnScreenCameras(), &manager->GetOffScreenCameras()})
        for (int32_t id : *list)
            cameras->Data()[written++] = WrapperOf<TarvoEngine::Camera>(InstanceIDToObjectNoLoad(id));
    return written;
}

// The same for 2D colliders, through the 2D module's single-hit ray intersection across z.
qv::Ref<TarvoEngine::GameObject> Camera_INTERNAL_CALL_RaycastTry2D(qv::Ref<TarvoEngine::Camera> self,
                                                                   TarvoEngine::Ray& ray, float distance, int32_t)
{
    const Camera& camera = NativeReceiverOf<Camera>(self);
    IPhysics2D* physics2D = GetPhysics2DModule();
    if (!(distance >= 1.1920929e-7f) || physics2D == nullptr)
        return nullptr;
    const Vector3f direction = ToNative(ray.m_Direction);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 1e-5f))
        return nullptr;
    const int32_t mask = static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~4u);
    RaycastHit2D hit;
    if (!physics2D->GetRayIntersection(Ray(ToNative(ray.m_Origin), direction / length), mask, hit, distance))
        return nullptr;
    return WrapperOf<TarvoEngine::GameObject>(physics2D->GetHitGameObject(hit));
}

qv::Ref<TarvoEngine::GUIElement> GUILayer_INTERNAL_CALL_HitTest(qv::Ref<TarvoEngine::GUILayer> self,
                                                                TarvoEngine::Vector3& screenPosition)
{
    const GUILayer& layer = NativeReceiverOf<GUILayer>(self);
    return WrapperOf<TarvoEngine::GUIElement>(GUILayer::HitTest(layer, screenPosition.x, screenPosition.y));
}

// The native adaptors and tables generated from Camera.api.
#include "Managed/TarvoEngine/Camera.natives.inc"
