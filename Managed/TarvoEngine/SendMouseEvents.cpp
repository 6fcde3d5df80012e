/*
 * Turns the pointer position into mouse messages for game objects. DoSendMouseEvents fills one hit
 * per kind from the cameras, then hands the hits to SendEvents, which compares them with the press
 * and the previous hit kept in the statics and sends the messages. The hit arrays share one index,
 * the kind, so slot i of one is compared with slot i of the others. A mouse marked as consumed by
 * SetMouseMoved skips the cameras for one pass, but the messages still run on empty hits.
 */
#include "Managed/TarvoEngine/SendMouseEvents.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(TarvoEngine::SendMouseEvents, "TarvoEngine", "SendMouseEvents")
{
    t.Method<&TarvoEngine::SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", qv::kMethodAttrPrivate);
    t.Method<&TarvoEngine::SendMouseEvents::SetMouseMoved>("SetMouseMoved", qv::kMethodAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::SendMouseEvents::HitInfo, "TarvoEngine", "SendMouseEvents/HitInfo", qv::kTypeAttrPublic)
{
    using H = TarvoEngine::SendMouseEvents::HitInfo;
    t.Field("target", &H::target, qv::kFieldAttrPublic).Field("camera", &H::camera, qv::kFieldAttrPublic);
}

namespace TarvoEngine
{
static_assert(sizeof(SendMouseEvents::HitInfo) == 16, "HitInfo is two references");

namespace
{
// A reference can be non-null while the engine object behind it is already destroyed, so both
// tests are needed, the null test first because the second one dereferences.
template <class T> bool IsLive(const qv::Ref<T>& object)
{
    return !object.IsNull() && object->IsNativeObjectAlive();
}

// One slot per kind of hit; the loop at the end of DoSendMouseEvents counts to the same three.
qv::Ref<qv::Array<SendMouseEvents::HitInfo>> NewHitArray()
{
    return qv::Array<SendMouseEvents::HitInfo>::New(3);
}

void ClearHit(SendMouseEvents::HitInfo& hit)
{
    hit.target = nullptr;
    hit.camera = nullptr;
}

qv::Ref<System::String> MouseMessage(const char16_t* name)
{
    return System::String::FromUtf16(name);
}
} // namespace

SendMouseEvents::HitInfo::operator bool() const
{
    return IsLive(target) && IsLive(camera);
}

bool SendMouseEvents::HitInfo::Compare(const HitInfo& lhs, const HitInfo& rhs)
{
    // Two empty hits compare equal, which is why SendEvents still tests the hit before it sends
    // OnMouseOver.
    return TarvoEngine::Object::CompareBaseObjects(lhs.target, rhs.target) &&
           TarvoEngine::Object::CompareBaseObjects(lhs.camera, rhs.camera);
}

// Raises on a null target instead of ignoring it, so SendEvents tests a hit before sending through
// it.
void SendMouseEvents::HitInfo::SendMessage(qv::Ref<System::String> name) const
{
    if (target.IsNull())
        qv::ThrowNullReference();
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::StaticConstructorBody(Statics& s)
{
    s.s_LastHit = NewHitArray();
    s.s_MouseDownHit = NewHitArray();
    s.s_CurrentHit = NewHitArray();
}

void SendMouseEvents::SetMouseMoved()
{
    S().s_MouseConsumed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    Statics& s = S();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The array is kept between passes and remade when the camera count changes, so its length
    // matches what GetAllCameras fills in.
    if (s.s_Cameras.IsNull() || s.s_Cameras->Length() != count)
        s.s_Cameras = qv::Array<qv::Ref<Camera>>::New(count);
    Camera::GetAllCameras(s.s_Cameras);
    qv::Array<HitInfo>& current = *s.s_CurrentHit;
    // Cleared even when the mouse was consumed: the empty hits then reach SendEvents, and the
    // object that was under the pointer gets OnMouseExit.
    for (int32_t i = 0; i < current.Length(); ++i)
        ClearHit(current[i]);

    if (!s.s_MouseConsumed)
    {
        for (int32_t index = 0; index < s.s_Cameras->Length(); ++index)
        {
            qv::Ref<Camera> camera = (*s.s_Cameras)[index];
            if (!IsLive(camera) || (skipRTCameras != 0 && IsLive(camera->get_targetTexture())))
                continue;
            const int32_t display = camera->get_targetDisplay();
            const Vector3 relative = Display::RelativeMouseAt(mouse);
            Vector3 position;
            // A zero vector is taken as no per-display position, and the plain mouse position is
            // tested against the camera's rectangle instead. Otherwise z carries the display index
            // and x and y the position on that display.
            if (relative != Vector3{0.0f, 0.0f, 0.0f})
            {
                if (static_cast<int32_t>(relative.z) != display)
                    continue;
                float w = static_cast<float>(Screen::get_width());
                float h = static_cast<float>(Screen::get_height());
                qv::Ref<qv::Array<qv::Ref<Display>>> displays = Display::S().displays;
                if (display > 0 && !displays.IsNull() && display < displays->Length())
                {
                    w = static_cast<float>((*displays)[display]->get_systemWidth());
                    h = static_cast<float>((*displays)[display]->get_systemHeight());
                }
                // With a display 1920 wide, x = 960 gives u = 0.5 and passes; x = 2000 gives about
                // 1.04 and the camera is skipped.
                const float u = relative.x / w;
                const float v = relative.y / h;
                if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
                    continue;
                position = relative;
            }
            else
            {
                position = mouse;
                if (!camera->get_pixelRect().Contains(position))
                    continue;
            }

            qv::Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
            // A camera with a live layer decides slot 0 either way, so a miss erases an earlier
            // camera's element; a camera without one leaves the slot alone.
            if (IsLive(layer))
            {
                qv::Ref<GUIElement> element = layer->HitTest(position);
                if (IsLive(element))
                    current[0] = HitInfo{element->get_gameObject(), camera};
                else
                    ClearHit(current[0]);
            }

            // Placed after the GUI test, so an event mask of 0 shuts out the colliders but not the
            // GUI elements.
            if (camera->get_eventMask() == 0)
                continue;
            const Ray ray = camera->ScreenPointToRay(position);
            const float z = ray.m_Direction.z;
            // The clip depth is stretched by the ray's z: planes at 0.5 and 1000.5 with z = 0.5
            // give a distance of 2000. A z near 0 would make the division meaningless, so the ray
            // is unbounded then.
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // A layer must be in both masks: 0110 and 0011 leave 0010.
            const int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
            const CameraClearFlags clear = camera->get_clearFlags();
            const bool clears = clear == CameraClearFlags::Skybox || clear == CameraClearFlags::SolidColor;

            qv::Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, mask);
            // A miss erases an earlier camera's hit when this camera clears to sky or colour and
            // so paints over that view; with other clear flags the earlier hit stays.
            if (IsLive(hit3D))
                current[1] = HitInfo{hit3D, camera};
            else if (clears)
                ClearHit(current[1]);

            qv::Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, mask);
            if (IsLive(hit2D))
                current[2] = HitInfo{hit2D, camera};
            else if (clears)
                ClearHit(current[2]);
        }
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        // A copy: a message handler may call back into this class.
        const HitInfo hit = current[i];
        SendEvents(i, hit);
    }
    // Reset after the messages, so a SetMouseMoved call made by a handler during this pass does
    // not carry over to the next.
    s.s_MouseConsumed = false;
}

// Sends the button messages for one kind, then the hover messages. Press on A, drag to B and
// release: A gets OnMouseDown, OnMouseDrag while the button is held, then OnMouseUp, but no
// OnMouseUpAsButton because the hit is B by then.
void SendMouseEvents::SendEvents(int32_t i, const HitInfo& hit)
{
    Statics& s = S();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    qv::Array<HitInfo>& pressed = *s.s_MouseDownHit;
    qv::Array<HitInfo>& last = *s.s_LastHit;
    if (down)
    {
        if (hit)
        {
            pressed[i] = hit;
            pressed[i].SendMessage(MouseMessage(u"OnMouseDown"));
        }
    }
    else if (!held)
    {
        if (pressed[i])
        {
            const HitInfo was = pressed[i];
            // The release counts as a click when the same object is hit through the same camera as
            // at the press.
            if (HitInfo::Compare(hit, was))
                was.SendMessage(MouseMessage(u"OnMouseUpAsButton"));
            was.SendMessage(MouseMessage(u"OnMouseUp"));
            ClearHit(pressed[i]);
        }
    }
    else if (pressed[i])
    {
        const HitInfo was = pressed[i];
        was.SendMessage(MouseMessage(u"OnMouseDrag"));
    }

    if (HitInfo::Compare(hit, last[i]))
    {
        if (hit)
            hit.SendMessage(MouseMessage(u"OnMouseOver"));
    }
    else
    {
        // The old object hears OnMouseExit before the new one hears OnMouseEnter; a new object
        // gets OnMouseEnter and OnMouseOver in the same pass.
        const HitInfo before = last[i];
        if (before)
            before.SendMessage(MouseMessage(u"OnMouseExit"));
        if (hit)
        {
            hit.SendMessage(MouseMessage(u"OnMouseEnter"));
            hit.SendMessage(MouseMessage(u"OnMouseOver"));
        }
    }
    // Stored even when empty, so that coming back to the same object later counts as entering it
    // again.
    last[i] = hit;
}
} // namespace TarvoEngine
