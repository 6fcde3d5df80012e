/*
 * Casts rays for graph nodes and turns the engine's hit records into node outputs. The nodes that
 * start from a socket value resolve it to a point with PointOfSocket, while the camera nodes work
 * out a screen point and share one cast helper for 3D and one for 2D. Each run that returns
 * normally fills the hit outputs, with fixed values on a miss, and passes the hit flag to
 * SetLinks. Null sockets and null cameras raise before any output is written; a socket of the
 * wrong type is logged and treated as a miss.
 */
#include "Game/VisualScripting/Nodes/RaycastNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <limits>

// One row for each node: class, friendly name and path. A new raycast node needs a row here to get
// its metadata.
#define GAME_RAYCAST_NODE_META_(X)                                                                                     \
    X(RaycastNode, "Raycast", kRaycastNodePath)                                                                        \
    X(Raycast2DNode, "Raycast (2D)", kRaycast2DNodePath)                                                               \
    X(RaycastFromCameraNode, "Raycast From Camera", kRaycastNodePath)                                                  \
    X(RaycastFromMouseCursorNode, "Raycast From Mouse Cursor", kRaycastNodePath)                                       \
    X(RaycastFromMouseCursor2DNode, "Raycast From Mouse Cursor (2D)", kRaycast2DNodePath)                              \
    X(RaycastFromScreenPointNode, "Raycast From Screen Point", kRaycastNodePath)                                       \
    X(RaycastFromScreenPoint2DNode, "Raycast From Screen Point (2D)", kRaycast2DNodePath)
// The class name serves as the registered name too. Each class in the table must have a get_NoHit
// member, because its address is taken here to give that link the label "No Hit".
#define GAME_DEFINE_RAYCAST_NODE_(Name, Friendly, Path)                                                                \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
        t.Method<&Game::Name::get_NoHit>("get_NoHit").Attr(&MetaFriendlyName::s_Type, "No Hit");                       \
    }
GAME_RAYCAST_NODE_META_(GAME_DEFINE_RAYCAST_NODE_)
#undef GAME_DEFINE_RAYCAST_NODE_
#undef GAME_RAYCAST_NODE_META_

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// Used as the cast length when the distance input sets no limit.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

void LogError(const char* text)
{
    GraphRuntime::Log(System::String::FromUtf8(text), 2);
}

// Places a 2D point or direction in space on the plane z = 0, for the debug line and for outputs
// of type Vector3.
Vector3 Lift(Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}

// The camera's ray through a screen point (a null or destroyed camera raises).
TarvoEngine::Ray CameraRay(const qv::Ref<TarvoEngine::Camera>& camera, Vector3 screenPoint)
{
    if (!camera)
        qv::ThrowNullReference();
    return camera->ScreenPointToRay(screenPoint);
}

// The 3D camera cast: distance and mask rules, the debug line, the cast and its outputs.
bool CastCameraRay(const qv::Ref<TarvoEngine::Camera>& camera, Vector3 screenPoint, float distance,
                   TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                   qv::Ref<TarvoEngine::GameObject>& hitGameObject, float& hitDistance, Vector3& hitLocation,
                   Vector3& hitNormal)
{
    // Comes first, so a missing camera raises before a line is drawn or an output is touched.
    const TarvoEngine::Ray ray = CameraRay(camera, screenPoint);
    const float limit = RaycastDistance(distance);
    const int32_t layers = RaycastLayers(layerMask, includeMaskedLayers);
    if (showRay)
        TarvoEngine::Debug::DrawLine(ray.get_origin(), ray.get_origin() + ray.get_direction() * limit);
    // Starts out empty, so that a defined record goes to ReportRaycastHit even when the cast finds
    // nothing.
    TarvoEngine::RaycastHit hit{};
    const bool found = TarvoEngine::Physics::Raycast(ray.get_origin(), ray.get_direction(), hit, limit, layers);
    return ReportRaycastHit(found, hit, hitGameObject, hitDistance, hitLocation, hitNormal);
}

// The 2D camera cast: the 3D ray through the 2D colliders' planes.
bool CastCameraRay2D(const qv::Ref<TarvoEngine::Camera>& camera, Vector3 screenPoint, float distance,
                     TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                     qv::Ref<TarvoEngine::GameObject>& hitGameObject, Vector2& hitLocation)
{
    const TarvoEngine::Ray ray = CameraRay(camera, screenPoint);
    const float limit = RaycastDistance(distance);
    const int32_t layers = RaycastLayers(layerMask, includeMaskedLayers);
    if (showRay)
        TarvoEngine::Debug::DrawLine(ray.get_origin(), ray.get_origin() + ray.get_direction() * limit);
    const TarvoEngine::RaycastHit2D hit = TarvoEngine::Physics2D::GetRayIntersection(ray, limit, layers);
    // The outputs are reset on a miss, so a hit from an earlier run does not linger in the
    // caller's variables. There is no distance or normal to clear in the 2D camera cast.
    if (!hit)
    {
        hitLocation = Vector2{0.0f, 0.0f};
        hitGameObject = nullptr;
        return false;
    }
    hitLocation = hit.get_point();
    hitGameObject = hit.get_collider()->get_gameObject();
    return true;
}

// The pointer's screen point, or a given one (z 0).
Vector3 PointerScreenPoint()
{
    // Passed on as the engine gives it, with its own z, while ScreenPointOf sets z to 0.
    return TarvoEngine::Input::get_mousePosition();
}
Vector3 ScreenPointOf(Vector2 position)
{
    return Vector3{position.x, position.y, 0.0f};
}
} // namespace

// Turns an untyped socket value into a world point. Both kinds take a GameObject or a Vector3;
// Plane also takes a Vector2, with z 0, and a Transform. A value of another type returns false and
// leaves point as it was, so the caller must not use point without checking the result.
bool PointOfSocket(const qv::Ref<System::Object>& value, PointSocket kind, Vector3& point)
{
    if (value.IsNull())
        qv::ThrowNullReference();
    const qv::TypeInfo* type = value->GetClass();
    // The types are compared for identity, so a value of a derived class does not match its base.
    // This comparison is also what makes the cast or unbox in each branch fit the value.
    if (type == qv::TypeOf<TarvoEngine::GameObject>())
    {
        point = qv::Cast<TarvoEngine::GameObject>(value)->get_transform()->get_position();
        return true;
    }
    if (type == qv::TypeOf<Vector3>())
    {
        point = qv::Unbox<Vector3>(value);
        return true;
    }
    // Ends the Space case: from here on only Plane sockets are tested, so a Transform or a Vector2
    // is a wrong type for RaycastNode.
    if (kind != PointSocket::Plane)
        return false;
    if (type == qv::TypeOf<Vector2>())
    {
        point = Lift(qv::Unbox<Vector2>(value));
        return true;
    }
    if (type == qv::TypeOf<TarvoEngine::Transform>())
    {
        point = qv::Cast<TarvoEngine::Transform>(value)->get_position();
        return true;
    }
    return false;
}

// Gives the layer bits the cast may hit. With only bit 2 set (value 4), including yields 4, so
// just that layer is hit, and excluding yields ~4, which is every layer but that one. An empty
// mask therefore hits nothing when included and everything when excluded.
int32_t RaycastLayers(TarvoEngine::LayerMask mask, bool includeMaskedLayers)
{
    return includeMaskedLayers ? mask.get_value() : ~mask.get_value();
}

// Zero or less means no limit: -5 and 0 both become infinity, while 12.5 stays 12.5.
float RaycastDistance(float distance)
{
    return distance <= 0.0f ? kInfinity : distance;
}

// Writes the four outputs of a 3D cast and returns found unchanged, so callers can hand the result
// straight to SetLinks. Callers that never got as far as casting pass false with an empty hit to
// get the same miss values.
bool ReportRaycastHit(bool found, const TarvoEngine::RaycastHit& hit, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
                      float& hitDistance, Vector3& hitLocation, Vector3& hitNormal)
{
    if (!found)
    {
        hitGameObject = nullptr;
        hitDistance = 0.0f;
        hitLocation = Vector3{0.0f, 0.0f, 0.0f};
        // A miss reports the up vector as its normal, not zero as Raycast2DNode does, so the
        // normal alone cannot tell a hit from a miss.
        hitNormal = Vector3{0.0f, 1.0f, 0.0f};
        return false;
    }
    qv::Ref<TarvoEngine::Collider> collider = hit.get_collider();
    // A hit without a live collider still counts as a hit: the object output is null, but
    // distance, location and normal are filled and true is returned.
    hitGameObject = collider ? collider->get_gameObject() : nullptr;
    hitDistance = hit.get_distance();
    hitLocation = hit.get_point();
    hitNormal = hit.get_normal();
    return true;
}

// Casts from one socket's point to the other's and no further. The points are kept in the node's
// startPoint and endPoint, and a socket of the wrong type leaves its field at the former value.
void RaycastNode::In(qv::Ref<System::Object> start, qv::Ref<System::Object> end, TarvoEngine::LayerMask layerMask,
                     bool includeMaskedLayers, bool showRay, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
                     float& hitDistance, Vector3& hitLocation, Vector3& hitNormal)
{
    const TarvoEngine::RaycastHit none{};
    // The result is held back instead of returning at once, so that the end socket is checked as
    // well and one run logs both errors if both are wrong.
    const bool startValid = PointOfSocket(start, PointSocket::Space, startPoint);
    if (!startValid)
        LogError(kRaycastStartWrongType);
    if (!PointOfSocket(end, PointSocket::Space, endPoint))
    {
        LogError(kRaycastEndWrongType);
        SetLinks(ReportRaycastHit(false, none, hitGameObject, hitDistance, hitLocation, hitNormal));
        return;
    }
    if (!startValid)
    {
        SetLinks(ReportRaycastHit(false, none, hitGameObject, hitDistance, hitLocation, hitNormal));
        return;
    }
    // The length is split from the direction because the cast takes them apart: from (0, 0, 0) to
    // (0, 0, 10) gives direction (0, 0, 1) and distance 10. The distance goes to the cast
    // directly, not through RaycastDistance, so points that coincide do not turn into an unlimited
    // cast.
    const Vector3 direction = Vector3::Normalize(endPoint - startPoint);
    const float distance = Vector3::Distance(startPoint, endPoint);
    const int32_t layers = RaycastLayers(layerMask, includeMaskedLayers);
    if (showRay)
        TarvoEngine::Debug::DrawLine(startPoint, startPoint + direction * distance);
    TarvoEngine::RaycastHit hit{};
    const bool found = TarvoEngine::Physics::Raycast(startPoint, direction, hit, distance, layers);
    SetLinks(ReportRaycastHit(found, hit, hitGameObject, hitDistance, hitLocation, hitNormal));
}

void Raycast2DNode::In(qv::Ref<System::Object> start, Vector2 direction, float distance,
                       TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                       qv::Ref<TarvoEngine::GameObject>& hitGameObject, Vector3& hitLocation, Vector3& hitNormal)
{
    Vector3 point{};
    // Stays empty when the start has the wrong type, which sends that case through the same miss
    // branch as a cast that finds nothing.
    TarvoEngine::RaycastHit2D hit{};
    if (!PointOfSocket(start, PointSocket::Plane, point))
        LogError(kRaycast2DStartWrongType);
    else
    {
        // Only x and y are kept, so the depth of a GameObject, Transform or Vector3 start plays no
        // part in the cast.
        startPoint = Vector2{point.x, point.y};
        if (showRay)
            TarvoEngine::Debug::DrawLine(Lift(startPoint), Lift(startPoint + direction * distance));
        if (includeMaskedLayers)
            hit = TarvoEngine::Physics2D::Raycast(startPoint, direction, RaycastDistance(distance),
                                                  layerMask.get_value());
        else if (distance > 0.0f)
            hit = TarvoEngine::Physics2D::Raycast(startPoint, direction, distance);
        else
            hit = TarvoEngine::Physics2D::Raycast(startPoint, direction);
    }
    // Tested before the collider is used below to fetch its object. The miss values here are all
    // zero, the normal included.
    if (!hit.get_collider())
    {
        hitLocation = Vector3{0.0f, 0.0f, 0.0f};
        hitNormal = Vector3{0.0f, 0.0f, 0.0f};
        hitGameObject = nullptr;
        SetLinks(false);
        return;
    }
    // The 2D results are widened to the Vector3 outputs with z 0, whatever the depth of the object
    // that was hit.
    hitLocation = Lift(hit.get_point());
    hitNormal = Lift(hit.get_normal());
    hitGameObject = hit.get_collider()->get_gameObject();
    SetLinks(true);
}

// Aims from the middle of the screen, moved by the pixel offsets. On a 1920 by 1080 screen,
// offsets of 100 and -50 give the point (1060, 490).
void RaycastFromCameraNode::In(qv::Ref<TarvoEngine::Camera> camera, int32_t xPixelOffset, int32_t yPixelOffset,
                               float distance, TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                               qv::Ref<TarvoEngine::GameObject>& hitGameObject, float& hitDistance,
                               Vector3& hitLocation, Vector3& hitNormal)
{
    // In 64 bits: an offset near the integer range must not wrap before the clamp.
    const int64_t width = TarvoEngine::Screen::get_width();
    const int64_t height = TarvoEngine::Screen::get_height();
    // Holds the point on the screen, with both edges allowed: at width 1920 an offset of -2000
    // gives 0 and one of 2000 gives 1920. The halving drops a remainder, so a width of 1081 has
    // its middle at 540.
    const int64_t x = std::clamp<int64_t>(int64_t(xPixelOffset) + width / 2, 0, width);
    const int64_t y = std::clamp<int64_t>(int64_t(yPixelOffset) + height / 2, 0, height);
    SetLinks(CastCameraRay(camera, Vector3{float(x), float(y), 0.0f}, distance, layerMask, includeMaskedLayers, showRay,
                           hitGameObject, hitDistance, hitLocation, hitNormal));
}

// Reads the pointer at the moment the node runs; distance, mask, debug line and outputs follow the
// rules of the shared 3D cast.
void RaycastFromMouseCursorNode::In(qv::Ref<TarvoEngine::Camera> camera, float distance,
                                    TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                                    qv::Ref<TarvoEngine::GameObject>& hitGameObject, float& hitDistance,
                                    Vector3& hitLocation, Vector3& hitNormal)
{
    SetLinks(CastCameraRay(camera, PointerScreenPoint(), distance, layerMask, includeMaskedLayers, showRay,
                           hitGameObject, hitDistance, hitLocation, hitNormal));
}

// Same pointer, but through the 2D cast, so only the object and a Vector2 location come out.
void RaycastFromMouseCursor2DNode::In(qv::Ref<TarvoEngine::Camera> camera, float distance,
                                      TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                                      qv::Ref<TarvoEngine::GameObject>& hitGameObject, Vector2& hitLocation)
{
    SetLinks(CastCameraRay2D(camera, PointerScreenPoint(), distance, layerMask, includeMaskedLayers, showRay,
                             hitGameObject, hitLocation));
}

void RaycastFromScreenPointNode::In(qv::Ref<TarvoEngine::Camera> camera, Vector2 screenPosition, float distance,
                                    TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                                    qv::Ref<TarvoEngine::GameObject>& hitGameObject, float& hitDistance,
                                    Vector3& hitLocation, Vector3& hitNormal)
{
    // The position is used as given, without the clamp of the camera node, so a point outside the
    // screen still casts a ray.
    SetLinks(CastCameraRay(camera, ScreenPointOf(screenPosition), distance, layerMask, includeMaskedLayers, showRay,
                           hitGameObject, hitDistance, hitLocation, hitNormal));
}

void RaycastFromScreenPoint2DNode::In(qv::Ref<TarvoEngine::Camera> camera, Vector2 screenPosition, float distance,
                                      TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
                                      qv::Ref<TarvoEngine::GameObject>& hitGameObject, Vector2& hitLocation)
{
    // Differs from the 3D version only in the cast helper, so a change to the 2D distance or layer
    // rules belongs in CastCameraRay2D, where the mouse node gets it too.
    SetLinks(CastCameraRay2D(camera, ScreenPointOf(screenPosition), distance, layerMask, includeMaskedLayers, showRay,
                             hitGameObject, hitLocation));
}
} // namespace Game
