#include "Managed/TarvoEngine/Camera.h"

QV_DEFINE_TYPE(TarvoEngine::Camera, "TarvoEngine", "Camera")
{
    // The engine finds the dispatchers by name.
    t.Method<&TarvoEngine::Camera::FireOnPreCull>("FireOnPreCull", qv::kMethodAttrPrivate);
    t.Method<&TarvoEngine::Camera::FireOnPreRender>("FireOnPreRender", qv::kMethodAttrPrivate);
    t.Method<&TarvoEngine::Camera::FireOnPostRender>("FireOnPostRender", qv::kMethodAttrPrivate);
}
// Nested in Camera (QV_DEFINE_DELEGATE names no declaring class).
qv::TypeInfo TarvoEngine::Camera::CameraCallback::s_Type(
    "CameraCallback", "TarvoEngine", &System::MulticastDelegate::s_Type, sizeof(TarvoEngine::Camera::CameraCallback),
    qv::kTypeDelegate, qv::kTypeAttrNestedPublic | qv::kTypeAttrSealed, qv::kElemClass, &TarvoEngine::Camera::s_Type,
    nullptr, nullptr, nullptr, qv::UninitConstructorOf<TarvoEngine::Camera::CameraCallback>(), nullptr);
QV_DEFINE_ENUM(TarvoEngine::CameraClearFlags, "TarvoEngine", "CameraClearFlags", qv::g_Int32Type,
               {{1, "Skybox"}, {2, "SolidColor"}, {3, "Depth"}, {4, "Nothing"}})
QV_DEFINE_ENUM(TarvoEngine::DepthTextureMode, "TarvoEngine", "DepthTextureMode", qv::g_Int32Type,
               {{0, "None"}, {1, "Depth"}, {2, "DepthNormals"}, {4, "MotionVectors"}})
