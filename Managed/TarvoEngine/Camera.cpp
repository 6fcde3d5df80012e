#include "Managed/TarvoEngine/Camera.h"

// The dispatchers are registered from the member list's raise lines, once.
QV_DEFINE_TYPE(TarvoEngine::Camera, "TarvoEngine", "Camera") {}
QV_DEFINE_TYPE(TarvoEngine::GUIElement, "TarvoEngine", "GUIElement") {}
QV_DEFINE_TYPE(TarvoEngine::GUILayer, "TarvoEngine", "GUILayer") {}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Camera::CameraCallback, "TarvoEngine", "CameraCallback", TarvoEngine::Camera)
