#include "Managed/TarvoEngine/Camera.h"

// The dispatchers are registered from the member list's raise lines, once.
QV_DEFINE_TYPE(TarvoEngine::Camera, "TarvoEngine", "Camera") {}
QV_DEFINE_TYPE(TarvoEngine::GUIElement, "TarvoEngine", "GUIElement") {}
QV_DEFINE_TYPE(TarvoEngine::GUILayer, "TarvoEngine", "GUILayer") {}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Camera::CameraCallback, "TarvoEngine", "CameraCallback", TarvoEngine::Camera)
QV_DEFINE_ENUM(TarvoEngine::CameraClearFlags, "TarvoEngine", "CameraClearFlags", qv::g_Int32Type,
               {{1, "Skybox"}, {2, "SolidColor"}, {3, "Depth"}, {4, "Nothing"}})
QV_DEFINE_ENUM(TarvoEngine::DepthTextureMode, "TarvoEngine", "DepthTextureMode", qv::g_Int32Type,
               {{0, "None"}, {1, "Depth"}, {2, "DepthNormals"}, {4, "MotionVectors"}})
