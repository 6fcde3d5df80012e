#pragma once
// The managed Camera: projection, viewport, order, masks, clears, target, matrices, point
// conversions, the main and current camera, on-demand rendering and the event raycasts, all through
// internal calls (Camera.api). Three static callback lists let scripts hook every camera's culling
// and rendering; the engine calls their dispatchers through their typed callers.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{
class Camera;
class GUILayer;

// A legacy GUI element component (what a GUI layer's hit test answers); no element type exists yet.
class GUIElement : public Behaviour
{
    QV_CLASS(GUIElement, Behaviour)
  public:
    GUIElement() = default;
};
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Camera.api.h"

namespace TarvoEngine
{
class Camera : public Behaviour
{
    QV_CLASS(Camera, Behaviour)
    // The mouse events use the event raycasts.
    friend class SendMouseEvents;

  public:
    class CameraCallback : public qv::DelegateOf<void(qv::Ref<Camera>)>
    {
        QV_DELEGATE(CameraCallback, void(qv::Ref<Camera>))
    };

    // The projection and viewport properties, rect/pixelRect, targetTexture, the matrices (a set
    // one stays until the engine resets it), the conversions (z is the distance in front of the
    // camera; ScreenPointToRay ignores it), main (the first enabled camera tagged "MainCamera"),
    // current, GetAllCameras (screen cameras first), Render (once now, into its own target), the
    // dispatchers FireOnPreCull/FireOnPreRender/FireOnPostRender (nothing without subscribers).
    QV_API_TarvoEngine_Camera Camera() = default;
};
} // namespace TarvoEngine

namespace TarvoEngine
{
// A camera's layer of legacy GUI elements: HitTest answers the element under a screen point (null
// outside the camera's viewport).
class GUILayer : public Behaviour
{
    QV_CLASS(GUILayer, Behaviour)
    QV_API_TarvoEngine_GUILayer GUILayer() = default;
};
} // namespace TarvoEngine
