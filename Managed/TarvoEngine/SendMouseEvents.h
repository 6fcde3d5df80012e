#pragma once
// Mouse messages to what lies under the pointer (on this device the primary touch, as
// Input.mousePosition and mouse button 0 report it). Once a frame the engine calls
// DoSendMouseEvents by name: every camera is tested in GetAllCameras order for three kinds of hit
// (its GUI layer's element, a 3D collider, a 2D collider); the last camera that finds something, or
// whose clear flags are 1 or 2, decides each kind. Each kind's hit is compared with the previous
// frame's and with the object pressed, and "OnMouseDown", "OnMouseUp", "OnMouseUpAsButton",
// "OnMouseDrag", then "OnMouseExit", "OnMouseEnter", "OnMouseOver" go to the game objects by
// name. A destroyed pressed or previous object reads as none.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace TarvoEngine
{
class SendMouseEvents final : public System::Object
{
    QV_CLASS(SendMouseEvents, System::Object)
  public:
    // 16 bytes: the object under the pointer and the camera that found it.
    struct HitInfo
    {
        QV_STRUCT(HitInfo)
        qv::Ref<GameObject> target;
        qv::Ref<Camera> camera;

        // Both live engine objects.
        explicit operator bool() const;
        // Equal targets and equal cameras (a destroyed object equals null).
        static bool Compare(const HitInfo& lhs, const HitInfo& rhs);
        // GameObject.SendMessage(name, null, DontRequireReceiver) on the target.
        void SendMessage(qv::Ref<System::String> name) const;
    };

#define TARVO_SEND_MOUSE_EVENTS_STATICS(F)                                                                             \
    F(private, bool, s_MouseConsumed, false)                                                                           \
    F(private, qv::Ref<qv::Array<HitInfo>>, s_LastHit, )                                                               \
    F(private, qv::Ref<qv::Array<HitInfo>>, s_MouseDownHit, )                                                          \
    F(private, qv::Ref<qv::Array<HitInfo>>, s_CurrentHit, )                                                            \
    F(private, qv::Ref<qv::Array<qv::Ref<Camera>>>, s_Cameras, )
    QV_STATICS(SendMouseEvents, TARVO_SEND_MOUSE_EVENTS_STATICS)
#undef TARVO_SEND_MOUSE_EVENTS_STATICS
  public:
    // The three per-kind arrays (0 GUI element, 1 3D collider, 2 2D collider), cleared.
    static void StaticConstructorBody(Statics& s);

    SendMouseEvents() = default;

    // A GUI event consumed the mouse: the next DoSendMouseEvents tests no camera.
    static void SetMouseMoved();
    // One pass; non-zero skipRTCameras leaves out cameras that render into a texture.
    static void DoSendMouseEvents(int32_t skipRTCameras);

  private:
    static void SendEvents(int32_t i, const HitInfo& hit);
};
} // namespace TarvoEngine
