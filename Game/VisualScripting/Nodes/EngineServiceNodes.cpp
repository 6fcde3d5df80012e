/*
 * Gives the service nodes their designer names and menu paths and implements them as thin calls
 * into physics, screen, time, resources and UI. Most finish their work inside In: the rigidbody
 * setters run through ForEachBody, the rect setters through RectTransformOf, and the spawn nodes
 * through SpawnNode::Spawn. The stopwatch and the spawn nodes also carry state from a call to a
 * later Update, which advances the elapsed time or raises the finished event, so they need Update
 * to be driven. The sphere cast keeps its end points and its hit flags on the node.
 */
#include "Game/VisualScripting/Nodes/EngineServiceNodes.h"

#include "Game/VisualScripting/Nodes/RaycastNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/UI.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

// The designer's names and menu paths; every class of the two class lists is defined here.
#define GAME_SERVICE_NODE_META_(X)                                                                                     \
    X(SetGravityNode, "Set Gravity", "Actions/Physics")                                                                \
    X(SetGravity2DNode, "Set Gravity (2D)", "Actions/Physics (2D)")                                                    \
    X(SetJointDriveNode, "Set Joint Drive", "Actions/Physics")                                                         \
    X(SetRigidbodyAngularVelocityNode, "Set Rigidbody Angular Velocity", "Actions/Physics")                            \
    X(SetRigidbody2DAngularVelocity2DNode, "Set Rigidbody2D Angular Velocity (2D)", "Actions/Physics (2D)")            \
    X(SetRigidbodyVelocityNode, "Set Rigidbody Velocity", "Actions/Physics")                                           \
    X(SetRigidbody2DVelocity2DNode, "Set Rigidbody2D Velocity (2D)", "Actions/Physics (2D)")                           \
    X(SphereCastNode, "Sphere Cast", "Actions/Physics")                                                                \
    X(SetResolutionNode, "Set Resolution", "Actions/Screen")                                                           \
    X(SetResolutionObjectNode, "Set Resolution Object", "Actions/Screen")                                              \
    X(ShowMouseCursorNode, "Show Mouse Cursor", "Actions/Screen")                                                      \
    X(SetGameTimeNode, "Set Game Time", "Actions/Time")                                                                \
    X(UnloadAssetsNode, "UnloadAssets", "Actions/Resources")                                                           \
    X(SetRectTransformAnchorMaxNode, "Set RectTransform Anchor Max", "Actions/Variables/RectTransform")                \
    X(SetRectTransformAnchorMinNode, "Set RectTransform Anchor Min", "Actions/Variables/RectTransform")                \
    X(SetRectTransformOffsetMaxNode, "Set RectTransform Offset Max", "Actions/Variables/RectTransform")                \
    X(SetRectTransformOffsetMinNode, "Set RectTransform Offset Min", "Actions/Variables/RectTransform")                \
    X(SetRectTransformPivotNode, "Set RectTransform Pivot", "Actions/Variables/RectTransform")                         \
    X(SetRectTransformPosition2DNode, "Set RectTransform Position (2D)", "Actions/Variables/RectTransform")            \
    X(SetRectTransformPosition3DNode, "Set RectTransform Position (3D)", "Actions/Variables/RectTransform")            \
    X(SetRectTransformSizeDeltaNode, "Set RectTransform Size Delta", "Actions/Variables/RectTransform")
#define GAME_DEFINE_SERVICE_NODE_(Name, Friendly, Path)                                                                \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// These nodes need nothing beyond a name and a path; the stopwatch and spawn types are defined
// separately below because they also register an Update, an event name or a shared menu path.
GAME_SERVICE_NODE_META_(GAME_DEFINE_SERVICE_NODE_)
#undef GAME_DEFINE_SERVICE_NODE_
#undef GAME_SERVICE_NODE_META_
QV_DEFINE_TYPE(Game::StopwatchNode, "", "StopwatchNode")
{
    DescribeNode(t, "Stopwatch", "Actions/Time");
    // Update is the only place where elapsed time grows, so without this mark the stopwatch would
    // report the same time forever.
    t.Method<&Game::StopwatchNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
// The shared base of the spawn nodes: it registers the event and the driven Update once, and gets
// no designer name or menu path of its own here.
QV_DEFINE_TYPE(Game::SpawnNode, "", "SpawnNode")
{
    t.FieldAttr("FinishedSpawning", &MetaFriendlyName::s_Type, "Finished Spawning");
    t.Method<&Game::SpawnNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
#define GAME_DEFINE_SPAWN_NODE_(Name, Friendly)                                                                        \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/GameObjects");                                                              \
    }
// The spawn nodes share one menu path, so a row carries just the class and its designer name.
GAME_DEFINE_SPAWN_NODE_(SpawnPrefabNode, "Spawn Prefab")
GAME_DEFINE_SPAWN_NODE_(SpawnPrefabAtLocationNode, "Spawn Prefab At Location")
GAME_DEFINE_SPAWN_NODE_(SpawnChildPrefabAtLocationNode, "Spawn Child Prefab At Location")
#undef GAME_DEFINE_SPAWN_NODE_
#define GAME_DEFINE_SERVICE_HANDLER_(Name) QV_DEFINE_NESTED_DELEGATE(Game::Name::Handler, "", "Handler", Game::Name)
GAME_ENGINE_SERVICE_NODE_WITH_HANDLER_CLASSES(GAME_DEFINE_SERVICE_HANDLER_)
#undef GAME_DEFINE_SERVICE_HANDLER_

namespace Game
{
namespace
{
using TarvoEngine::Vector3;

// act(body) for every live target that has a body of class B.
template <class B, class Act> void ForEachBody(const qv::Ref<GameObjectArray>& targets, Act act)
{
    // Null entries and objects without a B are passed over with no message, so a mixed list is
    // fine. An object listed twice gets act twice, which changes nothing for setters that assign a
    // fixed value.
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i])
            if (qv::Ref<B> body = entry->GetComponent<B>())
                act(body);
}

// One leading and one trailing separator dropped.
qv::Ref<System::String> TrimSeparatorOnce(qv::Ref<System::String> text, qv::Ref<System::String> separator)
{
    // The end is tested on the text already shortened at the front, so a text that is just one
    // separator becomes empty and is not cut again. With "/" as separator, "//a/" gives "/a": a
    // doubled separator loses only one.
    if (text->StartsWith(separator))
        text = text->Substring(separator->Length());
    if (text->EndsWith(separator))
        text = text->Substring(0, text->Length() - separator->Length());
    return text;
}

// The prefix, in its proper or its alternative spelling, dropped from the front.
qv::Ref<System::String> DropPrefix(qv::Ref<System::String> path, qv::Ref<System::String> prefix)
{
    // Built from the prefix itself, so the two spellings cannot drift apart.
    qv::Ref<System::String> alternative = prefix->Replace(GraphRuntimeLiterals::ResourceSeparator(),
                                                          GraphRuntimeLiterals::ResourceAlternativeSeparator());
    // The cut uses the proper prefix's length for both spellings, which relies on the two
    // separators being equally long.
    if (path->StartsWith(prefix) || path->StartsWith(alternative))
        return path->Substring(prefix->Length());
    return path;
}
} // namespace

// Shared by the rect setters. It raises instead of returning null, so a setter can use the result
// directly and a target without a RectTransform changes nothing.
qv::Ref<TarvoEngine::RectTransform> RectTransformOf(qv::Ref<TarvoEngine::GameObject> target)
{
    qv::Ref<TarvoEngine::RectTransform> rect = target->GetComponent<TarvoEngine::RectTransform>();
    if (rect.IsNull())
        qv::ThrowNullReference();
    return rect;
}

void SetGravityNode::In(Vector3 gravity)
{
    // Gravity is one value for the whole physics world, not for a single body, and it stays until
    // something sets it again.
    TarvoEngine::Physics::set_gravity(gravity);
}

void SetGravity2DNode::In(TarvoEngine::Vector2 gravity)
{
    TarvoEngine::Physics2D::set_gravity(gravity);
}

void SetJointDriveNode::In(float positionSpring, float positionDamper, float maximumForce,
                           TarvoEngine::JointDrive& jointDrive)
{
    // Starts from an empty drive, so whatever jointDrive held before is replaced as a whole, not
    // merged. No joint is touched; the graph has to assign the result to one.
    TarvoEngine::JointDrive drive{};
    drive.set_positionSpring(positionSpring);
    drive.set_positionDamper(positionDamper);
    drive.set_maximumForce(maximumForce);
    jointDrive = drive;
}

// The given vector replaces each body's angular velocity; it is not added to it. An empty array
// does nothing.
void SetRigidbodyAngularVelocityNode::In(qv::Ref<GameObjectArray> target, Vector3 angularVelocity)
{
    ForEachBody<TarvoEngine::Rigidbody>(target, [&](qv::Ref<TarvoEngine::Rigidbody> body)
                                        { body->set_angularVelocity(angularVelocity); });
}

// Takes one number where the 3D node takes a vector, because a 2D body turns about a single axis.
void SetRigidbody2DAngularVelocity2DNode::In(qv::Ref<GameObjectArray> target, float velocity)
{
    ForEachBody<TarvoEngine::Rigidbody2D>(target, [&](qv::Ref<TarvoEngine::Rigidbody2D> body)
                                          { body->set_angularVelocity(velocity); });
}

// Each body gets the same velocity, whatever its mass or present motion.
void SetRigidbodyVelocityNode::In(qv::Ref<GameObjectArray> target, Vector3 velocity)
{
    ForEachBody<TarvoEngine::Rigidbody>(target,
                                        [&](qv::Ref<TarvoEngine::Rigidbody> body) { body->set_velocity(velocity); });
}

void SetRigidbody2DVelocity2DNode::In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector2 velocity)
{
    ForEachBody<TarvoEngine::Rigidbody2D>(target, [&](qv::Ref<TarvoEngine::Rigidbody2D> body)
                                          { body->set_velocity(velocity); });
}

// Resolves both sockets to points, casts from the first to the second, and fills the four outputs
// and the two flags on each path that returns, so no result of an earlier call is left behind.
void SphereCastNode::In(qv::Ref<System::Object> start, qv::Ref<System::Object> end, float radius, bool useLayerMask,
                        TarvoEngine::LayerMask layerMask, bool showRay, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
                        float& hitDistance, Vector3& hitLocation, Vector3& hitNormal)
{
    // The one answer for bad input and for a cast that meets nothing: zero distance and location,
    // an upward normal, no object. The two flags are set together and stay opposites.
    auto miss = [&]
    {
        hitDistance = 0.0f;
        hitLocation = Vector3{0.0f, 0.0f, 0.0f};
        hitNormal = Vector3{0.0f, 1.0f, 0.0f};
        hitGameObject = nullptr;
        m_Hit = false;
        m_NoHit = true;
    };
    // The outcome is kept rather than acted on at once, so that End is checked too and two bad
    // sockets give two messages.
    const bool startValid = PointOfSocket(start, PointSocket::Space, m_Start);
    if (!startValid)
        GraphRuntime::Log(QV_STR(u"Sphere Cast: Start must be a GameObject or a Vector3"), 2);
    if (!PointOfSocket(end, PointSocket::Space, m_End))
    {
        GraphRuntime::Log(QV_STR(u"Sphere Cast: End must be a GameObject or a Vector3"), 2);
        miss();
        return;
    }
    // The message for Start has already been logged, so only the outputs remain to be set.
    if (!startValid)
    {
        miss();
        return;
    }
    // Direction and length are passed to the cast separately. From (0,0,0) to (0,0,5) they are
    // (0,0,1) and 5, so the sphere's centre travels no farther than End.
    const Vector3 direction = Vector3::Normalize(m_End - m_Start);
    const float distance = Vector3::Distance(m_Start, m_End);
    // Drawn before the cast, so a miss shows the line too. It marks the path of the centre, not
    // the radius.
    if (showRay)
        TarvoEngine::Debug::DrawLine(m_Start, m_Start + direction * distance);
    TarvoEngine::RaycastHit hit{};
    // A mask of -1 has every bit set, so with the mask switched off no layer is filtered out.
    if (!TarvoEngine::Physics::SphereCast(m_Start, radius, direction, hit, distance,
                                          useLayerMask ? layerMask.get_value() : -1))
    {
        miss();
        return;
    }
    hitDistance = hit.get_distance();
    hitLocation = hit.get_point();
    hitNormal = hit.get_normal();
    qv::Ref<TarvoEngine::Collider> collider = hit.get_collider();
    // A hit whose collider reads as null still counts as a hit, with a null object beside a valid
    // distance, point and normal.
    hitGameObject = collider ? collider->get_gameObject() : nullptr;
    m_Hit = true;
    m_NoHit = false;
}

void SetResolutionNode::In(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    TarvoEngine::Screen::SetResolution(width, height, fullscreen, preferredRefreshRate);
}

// Width, height and refresh rate come from the one resolution value, so the node needs no separate
// rate input as SetResolutionNode does.
void SetResolutionObjectNode::In(TarvoEngine::Resolution resolution, bool fullscreen)
{
    TarvoEngine::Screen::SetResolution(resolution.get_width(), resolution.get_height(), fullscreen,
                                       resolution.get_refreshRate());
}

void ShowMouseCursorNode::In(bool show)
{
    // Changes visibility only; whether the cursor is locked is not touched.
    TarvoEngine::Cursor::set_visible(show);
}

// Each value is raised to its own floor before it reaches the engine: -1, 0 and 0 are set as 0,
// 0.0001 and 0.001. Keep the tests in this form, with the input in the true branch, or NaN would
// no longer fall to the floor.
void SetGameTimeNode::In(float timeScale, float fixedTimestep, float maxAllowedTimestep)
{
    // NaN is raised to the floor too (a comparison with NaN is false).
    TarvoEngine::Time::set_timeScale(timeScale >= 0.0f ? timeScale : 0.0f);
    TarvoEngine::Time::set_fixedDeltaTime(fixedTimestep >= 0.0001f ? fixedTimestep : 0.0001f);
    TarvoEngine::Time::set_maximumDeltaTime(maxAllowedTimestep >= 0.001f ? maxAllowedTimestep : 0.001f);
}

// The flag passed in is one of the four members cleared here, so the clearing must come first.
// Afterwards exactly one of them is true.
void StopwatchNode::Fire(bool& flag)
{
    m_StartFired = m_StopFired = m_ResetFired = m_CheckFired = false;
    flag = true;
}

// Does not clear the elapsed time, so it resumes: a watch stopped at 3 seconds reports 3 and
// counts on from there. Starting a running watch only fires the flag again.
void StopwatchNode::Start(float& seconds)
{
    m_Running = true;
    Fire(m_StartFired);
    seconds = m_Elapsed;
}

// Keeps the elapsed time, which is what lets a later Start resume. Time since the last Update is
// not included.
void StopwatchNode::Stop(float& seconds)
{
    m_Running = false;
    Fire(m_StopFired);
    seconds = m_Elapsed;
}

// Leaves m_Running alone, so a running watch goes on counting from 0 and a stopped one stays
// stopped.
void StopwatchNode::Reset(float& seconds)
{
    m_Elapsed = 0.0f;
    Fire(m_ResetFired);
    seconds = 0.0f;
}

// Reports the time as of the last Update without changing the count; two checks between updates
// give the same number.
void StopwatchNode::Check(float& seconds)
{
    Fire(m_CheckFired);
    seconds = m_Elapsed;
}

void StopwatchNode::Update()
{
    // Cleared before the running test, so a fired flag lasts until the next Update even on a
    // stopped watch.
    m_StartFired = m_StopFired = m_ResetFired = m_CheckFired = false;
    if (m_Running)
        m_Elapsed += TarvoEngine::Time::get_deltaTime();
}

void UnloadAssetsNode::In()
{
    // The handle's reference is given back at once (the loading queue keeps its own), not left to
    // the collector, which may not come before the player's end.
    if (qv::Ref<TarvoEngine::AsyncOperation> operation = TarvoEngine::Resources::UnloadUnusedAssets())
        operation->Finalize();
}

// Builds the name to load from a folder path and a prefab name, either of which may be null or
// empty. Both get one separator spelling and lose one outer separator at each end; only the path
// also loses the known prefixes.
qv::Ref<System::String> SpawnResourceName(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath)
{
    qv::Ref<System::String> separator = GraphRuntimeLiterals::ResourceSeparator();
    qv::Ref<System::String> alternative = GraphRuntimeLiterals::ResourceAlternativeSeparator();
    if (!System::String::IsNullOrEmpty(resourcePath))
    {
        // The spelling is unified before trimming, since the trim looks for the proper separator
        // alone.
        resourcePath = TrimSeparatorOnce(resourcePath->Replace(alternative, separator), separator);
        // The order matters: the second prefix is tested on what the first left, so a path that
        // starts with one followed by the other loses both.
        resourcePath = DropPrefix(resourcePath, GraphRuntimeLiterals::ProjectResourcesPrefix());
        resourcePath = DropPrefix(resourcePath, GraphRuntimeLiterals::ResourcesPrefix());
    }
    if (!System::String::IsNullOrEmpty(prefabName))
        prefabName = TrimSeparatorOnce(prefabName->Replace(alternative, separator), separator);
    // Tested again because dropping the prefixes can leave the path empty; the bare prefab name is
    // then used, without a leading separator.
    if (!System::String::IsNullOrEmpty(resourcePath))
        return System::String::Concat(resourcePath, separator, prefabName);
    return prefabName;
}

// The common work of the spawn nodes: load, copy, place, then parent and name. A failure in these
// steps is logged and answered with a null object and ID 0 instead of being raised into the graph.
void SpawnNode::Spawn(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath, Vector3 position,
                      TarvoEngine::Quaternion rotation, qv::Ref<System::String> spawnedName,
                      qv::Ref<TarvoEngine::GameObject> parent, qv::Ref<TarvoEngine::GameObject>& spawnedGameObject,
                      int32_t& spawnedInstancedID)
{
    // Worked out before the guarded part because the failure message needs it as well.
    qv::Ref<System::String> name = SpawnResourceName(prefabName, resourcePath);
    qv::Ref<TarvoEngine::GameObject> copy;
    // Catch hands back the exception raised in the body, or null when it ran to its end, so the
    // test on failure below decides between the two outcomes.
    qv::Ref<System::Exception> failure = qv::Catch(
        [&]
        {
            qv::Ref<TarvoEngine::Object> made =
                TarvoEngine::Object::Instantiate(TarvoEngine::Resources::Load(name), position, rotation);
            // Compares the exact class, and a null result takes this branch as well, skipping both
            // Destroy calls on its way to the raise.
            if (made.IsNull() || made->GetClass() != &TarvoEngine::GameObject::s_Type)
            {
                // Anything but a game object counts as none; the copy (a component's whole object)
                // is not left behind.
                if (qv::Ref<TarvoEngine::Component> component = qv::As<TarvoEngine::Component>(made))
                    TarvoEngine::Object::Destroy(component->get_gameObject());
                else if (made)
                    TarvoEngine::Object::Destroy(made);
                // Raised inside the guarded body, so it ends up in the log message below and does
                // not reach the caller.
                qv::Raise(qv::New<System::InvalidOperationException>(
                    System::String::Concat(QV_STR(u"Spawn: the resource is no prefab: "), name)));
            }
            copy = qv::As<TarvoEngine::GameObject>(made);
            // Done after the copy has been placed. The nodes without a parent input pass null and
            // skip this.
            if (parent)
                copy->get_transform()->set_parent(parent->get_transform());
            // With no name given, the copy keeps the one it got from Instantiate.
            if (!System::String::IsNullOrEmpty(spawnedName))
                copy->set_name(spawnedName);
            spawnedInstancedID = copy->GetInstanceID();
        });
    if (!failure.IsNull())
    {
        GraphRuntime::Log(System::String::Concat(QV_STR(u"Spawn: "), name, QV_STR(u": "), failure->get_Message()), 2);
        // Both outputs are reset, as the instance ID may still hold an earlier spawn's value.
        // m_Spawned is not set, so a failed spawn raises no finished event.
        spawnedGameObject = nullptr;
        spawnedInstancedID = 0;
        return;
    }
    spawnedGameObject = copy;
    // Only marks the spawn; the event waits for Update, by which time the outputs are written. Two
    // spawns before one Update therefore give one event.
    m_Spawned = true;
}

void SpawnNode::Update()
{
    if (!m_Spawned)
        return;
    // Cleared before the event is raised. If a handler spawns again, its mark survives and gives
    // another event on the next Update; clearing afterwards would lose it.
    m_Spawned = false;
    RaiseEvent(FinishedSpawning, this);
}

void SpawnPrefabNode::In(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath,
                         qv::Ref<TarvoEngine::GameObject> spawnPoint, qv::Ref<System::String> spawnedName,
                         Vector3 locationOffset, qv::Ref<TarvoEngine::GameObject>& spawnedGameObject,
                         int32_t& spawnedInstancedID)
{
    // Tested here, outside the guarded part of Spawn, so a missing spawn point raises to the
    // caller while a missing prefab is only logged.
    if (!spawnPoint)
        qv::ThrowNullReference();
    qv::Ref<TarvoEngine::Transform> at = spawnPoint->get_transform();
    // The offset is added along the world axes and is not turned by the spawn point's rotation: a
    // point at (1,0,0) with offset (0,2,0) spawns at (1,2,0).
    Spawn(prefabName, resourcePath, at->get_position() + locationOffset, at->get_rotation(), spawnedName, nullptr,
          spawnedGameObject, spawnedInstancedID);
}

// Passes null as the parent, so the copy is not attached to another object.
void SpawnPrefabAtLocationNode::In(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath,
                                   Vector3 spawnPosition, TarvoEngine::Quaternion spawnRotation,
                                   qv::Ref<System::String> spawnedName,
                                   qv::Ref<TarvoEngine::GameObject>& spawnedGameObject, int32_t& spawnedInstancedID)
{
    Spawn(prefabName, resourcePath, spawnPosition, spawnRotation, spawnedName, nullptr, spawnedGameObject,
          spawnedInstancedID);
}

// Differs from SpawnPrefabAtLocationNode only in the parent; a null one is accepted and leaves the
// copy unattached.
void SpawnChildPrefabAtLocationNode::In(qv::Ref<System::String> prefabName, qv::Ref<System::String> resourcePath,
                                        Vector3 spawnPosition, TarvoEngine::Quaternion spawnRotation,
                                        qv::Ref<System::String> spawnedName, qv::Ref<TarvoEngine::GameObject> parent,
                                        qv::Ref<TarvoEngine::GameObject>& spawnedGameObject,
                                        int32_t& spawnedInstancedID)
{
    Spawn(prefabName, resourcePath, spawnPosition, spawnRotation, spawnedName, parent, spawnedGameObject,
          spawnedInstancedID);
}

void SetRectTransformAnchorMaxNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_anchorMax(value);
}

void SetRectTransformAnchorMinNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_anchorMin(value);
}

void SetRectTransformOffsetMaxNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_offsetMax(value);
}

void SetRectTransformOffsetMinNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_offsetMin(value);
}

void SetRectTransformPivotNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_pivot(value);
}

// Sets x and y only; SetRectTransformPosition3DNode carries a z as well.
void SetRectTransformPosition2DNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_anchoredPosition(value);
}

void SetRectTransformPosition3DNode::In(qv::Ref<TarvoEngine::GameObject> target, Vector3 value)
{
    RectTransformOf(target)->set_anchoredPosition3D(value);
}

// Like the other rect setters it works on a single target, not an array, and a target without a
// RectTransform raises instead of being skipped as in the rigidbody nodes.
void SetRectTransformSizeDeltaNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 value)
{
    RectTransformOf(target)->set_sizeDelta(value);
}
} // namespace Game
