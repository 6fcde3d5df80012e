#pragma once
// Nodes over engine-wide services: gravity, rigid-body velocities, joint drives and a sphere cast;
// the screen's resolution and cursor; time scale and steps and a stopwatch; unloading unused assets
// and spawning prefabs from the resources; a UI object's layout rectangle. The spawn nodes and the
// stopwatch have a driven Update without result.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Physics.h"

namespace TarvoEngine
{
class RectTransform;
}

namespace Game
{
using TarvoEngine::GameObjectArray;

// "Set Gravity" and "Set Gravity (2D)".
class SetGravityNode final : public OutNode
{
    QV_CLASS(SetGravityNode, OutNode)
  public:
    SetGravityNode() = default;
    void In(TarvoEngine::Vector3 gravity);
};

class SetGravity2DNode final : public OutNode
{
    QV_CLASS(SetGravity2DNode, OutNode)
  public:
    SetGravity2DNode() = default;
    void In(TarvoEngine::Vector2 gravity);
};

// "Set Joint Drive": a fresh drive of the three values.
class SetJointDriveNode final : public OutNode
{
    QV_CLASS(SetJointDriveNode, OutNode)
  public:
    SetJointDriveNode() = default;
    void In(float positionSpring, float positionDamper, float maximumForce, TarvoEngine::JointDrive& jointDrive);
};

// The four rigid-body setters: live targets with a body of their kind; the others are skipped.
class SetRigidbodyAngularVelocityNode final : public OutNode
{
    QV_CLASS(SetRigidbodyAngularVelocityNode, OutNode)
  public:
    SetRigidbodyAngularVelocityNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector3 angularVelocity);
};

class SetRigidbody2DAngularVelocity2DNode final : public OutNode
{
    QV_CLASS(SetRigidbody2DAngularVelocity2DNode, OutNode)
  public:
    SetRigidbody2DAngularVelocity2DNode() = default;
    void In(qv::Ref<GameObjectArray> target, float velocity);
};

class SetRigidbodyVelocityNode final : public OutNode
{
    QV_CLASS(SetRigidbodyVelocityNode, OutNode)
  public:
    SetRigidbodyVelocityNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector3 velocity);
};

class SetRigidbody2DVelocity2DNode final : public OutNode
{
    QV_CLASS(SetRigidbody2DVelocity2DNode, OutNode)
  public:
    SetRigidbody2DVelocity2DNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector2 velocity);
};

// "Sphere Cast": Start and End are game objects (their positions) or boxed Vector3 values; a
// Start of another type keeps the previous start and casts nothing, an End of another type ends
// the call as a miss. A miss answers distance 0, location zero and normal (0, 1, 0).
#define GAME_SPHERE_CAST_FIELDS(F)                                                                                     \
    F(private, TarvoEngine::Vector3, m_Start, )                                                                        \
    F(private, TarvoEngine::Vector3, m_End, )                                                                          \
    F(private, bool, m_Hit, )                                                                                          \
    F(private, bool, m_NoHit, )
class SphereCastNode final : public LogicNode
{
    QV_CLASS(SphereCastNode, LogicNode)
    QV_FIELDS(SphereCastNode, GAME_SPHERE_CAST_FIELDS)
  public:
    void In(qv::Ref<System::Object> start, qv::Ref<System::Object> end, float radius, bool useLayerMask,
            TarvoEngine::LayerMask layerMask, bool showRay, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
            float& hitDistance, TarvoEngine::Vector3& hitLocation, TarvoEngine::Vector3& hitNormal);
    bool get_Hit() const { return m_Hit; }
    bool get_NoHit() const { return m_NoHit; }
};
#undef GAME_SPHERE_CAST_FIELDS

// "Set Resolution" and "Set Resolution Object".
class SetResolutionNode final : public OutNode
{
    QV_CLASS(SetResolutionNode, OutNode)
  public:
    SetResolutionNode() = default;
    void In(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
};

class SetResolutionObjectNode final : public OutNode
{
    QV_CLASS(SetResolutionObjectNode, OutNode)
  public:
    SetResolutionObjectNode() = default;
    void In(TarvoEngine::Resolution resolution, bool fullscreen);
};

// "Show Mouse Cursor".
class ShowMouseCursorNode final : public OutNode
{
    QV_CLASS(ShowMouseCursorNode, OutNode)
  public:
    ShowMouseCursorNode() = default;
    void In(bool show);
};

// "Set Game Time": time scale at least 0, fixed step at least 0.0001, maximum step at least 0.001.
class SetGameTimeNode final : public OutNode
{
    QV_CLASS(SetGameTimeNode, OutNode)
  public:
    SetGameTimeNode() = default;
    void In(float timeScale, float fixedTimestep, float maxAllowedTimestep);
};

// "Stopwatch": each input writes Seconds and sets one flag, which the next driven update clears
// (and, while running, adds the frame's delta time).
#define GAME_STOPWATCH_FIELDS(F)                                                                                       \
    F(private, bool, m_Running, )                                                                                      \
    F(private, bool, m_StartFired, )                                                                                   \
    F(private, bool, m_StopFired, )                                                                                    \
    F(private, bool, m_ResetFired, )                                                                                   \
    F(private, bool, m_CheckFired, )                                                                                   \
    F(private, float, m_Elapsed, )
class StopwatchNode final : public LogicNode
{
    QV_CLASS(StopwatchNode, LogicNode)
    QV_FIELDS(StopwatchNode, GAME_STOPWATCH_FIELDS)
  public:
    void Start(float& seconds);
    void Stop(float& seconds);
    void Reset(float& seconds);
    void Check(float& seconds);
    void Update();
    bool get_StartFired() const { return m_StartFired; }
    bool get_StopFired() const { return m_StopFired; }
    bool get_ResetFired() const { return m_ResetFired; }
    bool get_CheckFired() const { return m_CheckFired; }

  private:
    void Fire(bool& flag);
};
#undef GAME_STOPWATCH_FIELDS

// "UnloadAssets": starts the engine's unload of unreferenced assets and does not wait.
class UnloadAssetsNode final : public OutNode
{
    QV_CLASS(UnloadAssetsNode, OutNode)
  public:
    UnloadAssetsNode() = default;
    void In();
};

// The resource name the spawn nodes load: the path and name with "\" made "/", one leading and one
// trailing separator dropped, the path's "Assets/Resources/" and then "Resources/" prefix dropped,
// joined by "/" (the name alone for an empty path).
qv::Ref<System::String> SpawnResourceName(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath);

// The spawn nodes: a failed spawn is logged (level error) and answers null and 0; FinishedSpawning
// comes in the driven update after a successful one.
#define GAME_SPAWN_FIELDS(F)                                                                                           \
    F(private, bool, m_Spawned, )                                                                                      \
    F(private_nonserialized, qv::Ref<Handler>, FinishedSpawning, )
class SpawnNode : public OutNode
{
    QV_CLASS(SpawnNode, OutNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SpawnNode, GAME_SPAWN_FIELDS)
    GAME_NODE_EVENT(FinishedSpawning)
  public:
    void Update();

  protected:
    void Spawn(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath, TarvoEngine::Vector3 position,
               TarvoEngine::Quaternion rotation, qv::Ref<System::String> spawnedName,
               qv::Ref<TarvoEngine::GameObject> parent, qv::Ref<TarvoEngine::GameObject>& spawnedGameObject,
               int32_t& spawnedInstancedID);
};
#undef GAME_SPAWN_FIELDS

// "Spawn Prefab": at Spawn Point's world position plus the offset, with its rotation.
class SpawnPrefabNode final : public SpawnNode
{
    QV_CLASS(SpawnPrefabNode, SpawnNode)
  public:
    SpawnPrefabNode() = default;
    void In(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath,
            qv::Ref<TarvoEngine::GameObject> spawnPoint, qv::Ref<System::String> spawnedName,
            TarvoEngine::Vector3 locationOffset, qv::Ref<TarvoEngine::GameObject>& spawnedGameObject,
            int32_t& spawnedInstancedID);
};

// "Spawn Prefab At Location".
class SpawnPrefabAtLocationNode final : public SpawnNode
{
    QV_CLASS(SpawnPrefabAtLocationNode, SpawnNode)
  public:
    SpawnPrefabAtLocationNode() = default;
    void In(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath,
            TarvoEngine::Vector3 spawnPosition, TarvoEngine::Quaternion spawnRotation,
            qv::Ref<System::String> spawnedName, qv::Ref<TarvoEngine::GameObject>& spawnedGameObject,
            int32_t& spawnedInstancedID);
};

// "Spawn Child Prefab At Location": the copy goes under Parent when there is one.
class SpawnChildPrefabAtLocationNode final : public SpawnNode
{
    QV_CLASS(SpawnChildPrefabAtLocationNode, SpawnNode)
  public:
    SpawnChildPrefabAtLocationNode() = default;
    void In(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath,
            TarvoEngine::Vector3 spawnPosition, TarvoEngine::Quaternion spawnRotation,
            qv::Ref<System::String> spawnedName, qv::Ref<TarvoEngine::GameObject> parent,
            qv::Ref<TarvoEngine::GameObject>& spawnedGameObject, int32_t& spawnedInstancedID);
};

// The eight RectTransform setters (a target without one raises NullReferenceException).
#define GAME_RECT_TRANSFORM_SETTER(Class, Type)                                                                        \
    class Class final : public OutNode                                                                                 \
    {                                                                                                                  \
        QV_CLASS(Class, OutNode)                                                                                       \
      public:                                                                                                          \
        Class() = default;                                                                                             \
        void In(qv::Ref<TarvoEngine::GameObject> target, Type value);                                                  \
    };
GAME_RECT_TRANSFORM_SETTER(SetRectTransformAnchorMaxNode, TarvoEngine::Vector2)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformAnchorMinNode, TarvoEngine::Vector2)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformOffsetMaxNode, TarvoEngine::Vector2)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformOffsetMinNode, TarvoEngine::Vector2)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformPivotNode, TarvoEngine::Vector2)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformPosition2DNode, TarvoEngine::Vector2)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformPosition3DNode, TarvoEngine::Vector3)
GAME_RECT_TRANSFORM_SETTER(SetRectTransformSizeDeltaNode, TarvoEngine::Vector2)
#undef GAME_RECT_TRANSFORM_SETTER

// The target's RectTransform; a null target or one without it raises NullReferenceException.
qv::Ref<TarvoEngine::RectTransform> RectTransformOf(qv::Ref<TarvoEngine::GameObject> target);

#define GAME_ENGINE_SERVICE_NODE_CLASSES(X)                                                                            \
    X(SetGravityNode)                                                                                                  \
    X(SetGravity2DNode)                                                                                                \
    X(SetJointDriveNode)                                                                                               \
    X(SetRigidbodyAngularVelocityNode)                                                                                 \
    X(SetRigidbody2DAngularVelocity2DNode)                                                                             \
    X(SetRigidbodyVelocityNode)                                                                                        \
    X(SetRigidbody2DVelocity2DNode)                                                                                    \
    X(SphereCastNode)                                                                                                  \
    X(SetResolutionNode)                                                                                               \
    X(SetResolutionObjectNode)                                                                                         \
    X(ShowMouseCursorNode)                                                                                             \
    X(SetGameTimeNode)                                                                                                 \
    X(StopwatchNode)                                                                                                   \
    X(UnloadAssetsNode)                                                                                                \
    X(SpawnPrefabNode)                                                                                                 \
    X(SpawnPrefabAtLocationNode)                                                                                       \
    X(SpawnChildPrefabAtLocationNode)                                                                                  \
    X(SetRectTransformAnchorMaxNode)                                                                                   \
    X(SetRectTransformAnchorMinNode)                                                                                   \
    X(SetRectTransformOffsetMaxNode)                                                                                   \
    X(SetRectTransformOffsetMinNode)                                                                                   \
    X(SetRectTransformPivotNode)                                                                                       \
    X(SetRectTransformPosition2DNode)                                                                                  \
    X(SetRectTransformPosition3DNode)                                                                                  \
    X(SetRectTransformSizeDeltaNode)
#define GAME_ENGINE_SERVICE_NODE_WITH_HANDLER_CLASSES(X) X(SpawnNode)
} // namespace Game
