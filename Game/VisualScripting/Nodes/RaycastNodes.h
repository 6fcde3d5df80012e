#pragma once
// Nodes that cast one physics ray and report the first hit: between two points or objects (3D),
// from a point along a direction (2D), and camera rays through the screen centre plus an offset,
// the pointer or a given screen point (3D, and 2D through the 2D colliders' planes). Instead of Out
// each has the links Hit and NoHit of its last call (both false before the first).
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace TarvoEngine
{
class Camera;
struct RaycastHit;
} // namespace TarvoEngine

namespace Game
{
inline constexpr const char kRaycastNodePath[] = "Actions/Physics";
inline constexpr const char kRaycast2DNodePath[] = "Actions/Physics (2D)";
inline constexpr const char kRaycastStartWrongType[] = "Raycast: Start must be a GameObject or a Vector3";
inline constexpr const char kRaycastEndWrongType[] = "Raycast: End must be a GameObject or a Vector3";
inline constexpr const char kRaycast2DStartWrongType[] =
    "Raycast (2D): Start must be a GameObject, a Transform, a Vector2 or a Vector3";

// The point a boxed object socket names. Space: exactly a GameObject (its position) or a boxed
// Vector3. Plane: also a boxed Vector2 (z 0) and exactly a Transform (its position); the caller
// drops z. False for any other type; a null value raises NullReferenceException.
enum class PointSocket
{
    Space,
    Plane
};
bool PointOfSocket(const qv::Ref<System::Object>& value, PointSocket kind, TarvoEngine::Vector3& point);

// The 3D casts' shared rules: the mask is inverted unless masked layers are included; a distance
// <= 0 is unlimited; the outputs of a hit, or null, 0, zero and the up normal for a miss.
int32_t RaycastLayers(TarvoEngine::LayerMask mask, bool includeMaskedLayers);
float RaycastDistance(float distance);
bool ReportRaycastHit(bool found, const TarvoEngine::RaycastHit& hit, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
                      float& hitDistance, TarvoEngine::Vector3& hitLocation, TarvoEngine::Vector3& hitNormal);

// The links every raycast node has, set by its last call.
#define GAME_RAYCAST_LINKS_(F) F(private, bool, noHit, ) F(private, bool, hit, )
#define GAME_RAYCAST_LINK_MEMBERS_                                                                                     \
  public:                                                                                                              \
    bool get_Hit() const                                                                                               \
    {                                                                                                                  \
        return hit;                                                                                                    \
    }                                                                                                                  \
    bool get_NoHit() const                                                                                             \
    {                                                                                                                  \
        return noHit;                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
  private:                                                                                                             \
    void SetLinks(bool found)                                                                                          \
    {                                                                                                                  \
        hit = found;                                                                                                   \
        noHit = !found;                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
  public:

// The out sockets of the 3D casts, in socket order.
#define GAME_RAYCAST_3D_OUTS                                                                                           \
    qv::Ref<TarvoEngine::GameObject>&hitGameObject, float &hitDistance, TarvoEngine::Vector3 &hitLocation,             \
        TarvoEngine::Vector3 &hitNormal
#define GAME_RAYCAST_2D_CAMERA_OUTS qv::Ref<TarvoEngine::GameObject>&hitGameObject, TarvoEngine::Vector2 &hitLocation

// "Raycast": Start and End keep their last valid values across calls.
#define GAME_RAYCAST_FIELDS(F)                                                                                         \
    F(private, TarvoEngine::Vector3, startPoint, )                                                                     \
    F(private, TarvoEngine::Vector3, endPoint, )                                                                       \
    GAME_RAYCAST_LINKS_(F)
class RaycastNode final : public LogicNode
{
    QV_CLASS(RaycastNode, LogicNode)
    QV_FIELDS(RaycastNode, GAME_RAYCAST_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<System::Object> start, qv::Ref<System::Object> end, TarvoEngine::LayerMask layerMask,
            bool includeMaskedLayers, bool showRay, GAME_RAYCAST_3D_OUTS);
    TarvoEngine::Vector3 get_EndPoint() const { return endPoint; }
};
#undef GAME_RAYCAST_FIELDS

// "Raycast (2D)": its own mask rule (used only when included, never inverted).
#define GAME_RAYCAST_2D_FIELDS(F) F(private, TarvoEngine::Vector2, startPoint, ) GAME_RAYCAST_LINKS_(F)
class Raycast2DNode final : public LogicNode
{
    QV_CLASS(Raycast2DNode, LogicNode)
    QV_FIELDS(Raycast2DNode, GAME_RAYCAST_2D_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<System::Object> start, TarvoEngine::Vector2 direction, float distance,
            TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay,
            qv::Ref<TarvoEngine::GameObject>& hitGameObject, TarvoEngine::Vector3& hitLocation,
            TarvoEngine::Vector3& hitNormal);
};
#undef GAME_RAYCAST_2D_FIELDS

// The camera nodes: a ray through a screen point, with the distance and mask rules.
#define GAME_RAYCAST_CAMERA_FIELDS(F) GAME_RAYCAST_LINKS_(F)
#define GAME_RAYCAST_CAST_SOCKETS                                                                                      \
    float distance, TarvoEngine::LayerMask layerMask, bool includeMaskedLayers, bool showRay
class RaycastFromCameraNode final : public LogicNode
{
    QV_CLASS(RaycastFromCameraNode, LogicNode)
    QV_FIELDS(RaycastFromCameraNode, GAME_RAYCAST_CAMERA_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<TarvoEngine::Camera> camera, int32_t xPixelOffset, int32_t yPixelOffset, GAME_RAYCAST_CAST_SOCKETS,
            GAME_RAYCAST_3D_OUTS);
};
class RaycastFromMouseCursorNode final : public LogicNode
{
    QV_CLASS(RaycastFromMouseCursorNode, LogicNode)
    QV_FIELDS(RaycastFromMouseCursorNode, GAME_RAYCAST_CAMERA_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<TarvoEngine::Camera> camera, GAME_RAYCAST_CAST_SOCKETS, GAME_RAYCAST_3D_OUTS);
};
class RaycastFromMouseCursor2DNode final : public LogicNode
{
    QV_CLASS(RaycastFromMouseCursor2DNode, LogicNode)
    QV_FIELDS(RaycastFromMouseCursor2DNode, GAME_RAYCAST_CAMERA_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<TarvoEngine::Camera> camera, GAME_RAYCAST_CAST_SOCKETS, GAME_RAYCAST_2D_CAMERA_OUTS);
};
class RaycastFromScreenPointNode final : public LogicNode
{
    QV_CLASS(RaycastFromScreenPointNode, LogicNode)
    QV_FIELDS(RaycastFromScreenPointNode, GAME_RAYCAST_CAMERA_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<TarvoEngine::Camera> camera, TarvoEngine::Vector2 screenPosition, GAME_RAYCAST_CAST_SOCKETS,
            GAME_RAYCAST_3D_OUTS);
};
class RaycastFromScreenPoint2DNode final : public LogicNode
{
    QV_CLASS(RaycastFromScreenPoint2DNode, LogicNode)
    QV_FIELDS(RaycastFromScreenPoint2DNode, GAME_RAYCAST_CAMERA_FIELDS)
    GAME_RAYCAST_LINK_MEMBERS_
    void In(qv::Ref<TarvoEngine::Camera> camera, TarvoEngine::Vector2 screenPosition, GAME_RAYCAST_CAST_SOCKETS,
            GAME_RAYCAST_2D_CAMERA_OUTS);
};
#undef GAME_RAYCAST_CAST_SOCKETS
#undef GAME_RAYCAST_CAMERA_FIELDS
#undef GAME_RAYCAST_2D_CAMERA_OUTS
#undef GAME_RAYCAST_3D_OUTS
#undef GAME_RAYCAST_LINK_MEMBERS_
#undef GAME_RAYCAST_LINKS_

#define GAME_RAYCAST_NODE_CLASSES(X)                                                                                   \
    X(RaycastNode)                                                                                                     \
    X(Raycast2DNode)                                                                                                   \
    X(RaycastFromCameraNode)                                                                                           \
    X(RaycastFromMouseCursorNode)                                                                                      \
    X(RaycastFromMouseCursor2DNode)                                                                                    \
    X(RaycastFromScreenPointNode)                                                                                      \
    X(RaycastFromScreenPoint2DNode)
} // namespace Game
