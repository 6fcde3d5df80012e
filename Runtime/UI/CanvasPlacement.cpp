// Placement of screen-space root canvases: an overlay root lies in pixel space with its centre at
// the screen centre; a camera root lies m_PlaneDistance in front of its camera, scaled to fill the
// camera's view. World-mode and nested canvases are left alone.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/UI/Canvas.h"

#include <cmath>

namespace canvas_placement_detail
{
// Only the pointer is kept, so the table must stay alive while installed. Null makes every display
// use the main screen's size.
const CanvasDisplayQueries* g_DisplayQueries = nullptr;

// Exact comparison without tolerance: the smallest difference in one component counts as a change,
// and NaN always does.
bool DiffersFrom(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool DiffersFrom(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

// A zero divisor returns the value unchanged, so a zero scale factor or parent scale can't spread
// infinities into the transform.
float SafeDivide(float value, float by)
{
    return by != 0.0f ? value / by : value;
}
} // namespace canvas_placement_detail

void SetCanvasDisplayQueries(const CanvasDisplayQueries* queries)
{
    canvas_placement_detail::g_DisplayQueries = queries;
    NoteSeamInstalled("SetCanvasDisplayQueries", queries != nullptr);
}

// Asks the display queries for secondary displays and falls back to the main screen for display 0,
// an index past the count, or a failed query. With two displays, index 2 therefore gives the main
// screen's size. Without a screen manager the size is 0 x 0.
Vector2f Canvas::GetDisplaySize(int display)
{
    const CanvasDisplayQueries* queries = canvas_placement_detail::g_DisplayQueries;
    if (display > 0 && queries != nullptr && queries->displayCount != nullptr && queries->renderingSize != nullptr &&
        display < queries->displayCount())
    {
        int width = 0, height = 0;
        if (queries->renderingSize(display, &width, &height))
            return Vector2f(static_cast<float>(width), static_cast<float>(height));
    }
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
}

// Sizes, scales and places a screen-space root. Position, rotation and scale are written without
// notification while mask gathers what changed, so listeners hear of them once, at the end, when
// the transform is consistent.
void Canvas::UpdateCanvasRectTransform(bool updatePlacement)
{
    using namespace canvas_placement_detail;
    if (m_RenderMode == kCanvasWorld || m_ParentCanvas != nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform& transform = GetTransform();
    if (!transform.IsDerivedFrom<RectTransform>())
        return;
    RectTransform& rect = static_cast<RectTransform&>(transform);

    uint32_t mask = 0;
    if (m_RenderMode == kCanvasOverlay)
    {
        const Vector3f local = transform.GetLocalPosition();
        if (std::fabs(local.z) > 0.000001f)
        {
            transform.SetLocalPositionWithoutNotification(Vector3f(local.x, local.y, 0.0f));
            mask |= kTransformPositionChanged;
        }
    }
    // With both anchors on one point the size delta is the rect's full size, and with a centred
    // pivot the position set below is that of the canvas centre.
    rect.SetAnchorMin(Vector2f(0.0f, 0.0f));
    rect.SetAnchorMax(Vector2f(0.0f, 0.0f));
    rect.SetPivot(Vector2f(0.5f, 0.5f));

    const int mode = GetRenderMode();
    Vector2f size;
    Vector2f display;
    float scale = m_ScaleFactor;
    if (mode == kCanvasCamera)
    {
        // GetCamera() is dereferenced untested, so this branch relies on GetRenderMode() giving
        // kCanvasCamera only while a camera exists.
        Camera& camera = *GetCamera();
        const RectInt pixels = camera.GetPixelRect();
        const float pw = static_cast<float>(pixels.width), ph = static_cast<float>(pixels.height);
        double unitsPerPixel = 1.0;
        // A view of zero height would divide by zero; it keeps one unit per pixel.
        if (ph != 0.0f && !std::isnan(ph))
        {
            // Height of the camera's view in world units at the plane distance. A 60 degree view
            // at distance 100 shows 2 * 100 * tan(30) = 115.47 units; over 1080 pixels that is
            // about 0.107 units per pixel.
            const double visible =
                camera.GetOrthographic()
                    ? 2.0 * static_cast<double>(camera.GetOrthographicSize())
                    : 2.0 * static_cast<double>(m_PlaneDistance) *
                          std::tan(static_cast<double>(camera.GetFieldOfView()) * 0.5 / 360.0 * 2.0 * M_PI);
            unitsPerPixel = visible / static_cast<double>(ph);
        }
        // The scale factor multiplies the scale and divides the size, so the two cancel and the
        // canvas still fills the view: factor 2 on 1080 pixels gives a height of 540 at twice the
        // scale.
        scale = static_cast<float>(unitsPerPixel * static_cast<double>(m_ScaleFactor));
        size = Vector2f(SafeDivide(pw, m_ScaleFactor), SafeDivide(ph, m_ScaleFactor));
    }
    else
    {
        display = GetDisplaySize(m_TargetDisplay);
        // A 1920 x 1080 display with factor 2 gives a 960 x 540 rect at scale 2, centred on (960,
        // 540).
        size = Vector2f(SafeDivide(display.x, m_ScaleFactor), SafeDivide(display.y, m_ScaleFactor));
    }
    const Vector2f& current = rect.GetSizeDelta();
    if (size.x != current.x || size.y != current.y)
        rect.SetSizeDelta(size);

    const Vector3f scale3(scale, scale, scale);
    if (mode == kCanvasCamera)
    {
        if (DiffersFrom(transform.GetLocalScale(), scale3))
        {
            transform.SetLocalScaleWithoutNotification(scale3);
            mask |= kTransformScaleChanged;
        }
        // Without updatePlacement only size and scale follow the camera; position and rotation
        // stay as they are.
        if (updatePlacement)
            UpdateCameraPlacement(mask);
    }
    else
    {
        const Vector3f centre(display.x * 0.5f, display.y * 0.5f, 0.0f);
        rect.SetAnchoredPosition(Vector2f(centre.x, centre.y));
        // These comparisons must run before the silent writes below, which would otherwise hide
        // the changes from mask.
        if (DiffersFrom(transform.GetLocalScale(), scale3))
            mask |= kTransformScaleChanged;
        if (DiffersFrom(transform.GetRotation(), Quaternionf::identity()))
            mask |= kTransformRotationChanged;
        if (DiffersFrom(transform.GetPosition(), centre))
            mask |= kTransformPositionChanged;
        // World position, rotation and scale at once, in the parent's space.
        Vector3f localScale = scale3;
        if (Transform* parent = transform.GetParent())
        {
            const Vector3f parentScale = parent->GetWorldScaleLossy();
            // Divides the parent's world scale out per axis: under a parent scaled by 2, a wanted
            // scale of 1 is stored as 0.5.
            localScale = Vector3f(SafeDivide(scale, parentScale.x), SafeDivide(scale, parentScale.y),
                                  SafeDivide(scale, parentScale.z));
        }
        transform.SetPositionAndRotationWithoutNotification(centre, Quaternionf::identity());
        transform.SetLocalScaleWithoutNotification(localScale);
    }
    if (mask != 0)
        transform.SendTransformChanged(mask);
}

// Puts the canvas in front of its camera and turns it the same way. It only adds bits to
// changeMask; the caller must send the notification.
void Canvas::UpdateCameraPlacement(uint32_t& changeMask)
{
    using namespace canvas_placement_detail;
    if (GetRenderMode() != kCanvasCamera || !IsRootCanvas())
        return;
    Camera* camera = GetCamera();
    Transform& transform = GetTransform();
    Transform* cameraTransform = camera->GetGameObject().QueryTransform();
    // A camera that hangs below its own canvas would chase itself.
    if (cameraTransform == nullptr || cameraTransform->IsChildOf(&transform))
        return;
    Vector3f position;
    Quaternionf q;
    cameraTransform->GetPositionAndRotation(position, q);
    // The camera's rotated z axis, taken straight from the quaternion: identity gives (0, 0, 1),
    // and a quarter turn about y gives (1, 0, 0), which at plane distance 100 puts the canvas 100
    // units along x.
    const Vector3f forward(2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w),
                           1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    const Vector3f target = position + forward * m_PlaneDistance;
    if (DiffersFrom(transform.GetPosition(), target))
    {
        transform.SetPositionWithoutNotification(target);
        changeMask |= kTransformPositionChanged;
    }
    if (DiffersFrom(transform.GetRotation(), q))
    {
        transform.SetRotationWithoutNotification(q);
        changeMask |= kTransformRotationChanged;
    }
}
