/*
 * Advances the physics scene by one fixed step, writes the resulting poses to the transforms, and
 * smooths the displayed poses between steps. The player loop has three hooks for this: one puts
 * interpolated transforms back to their physics pose when a fixed step is due, one runs Simulate,
 * and one blends or extrapolates for display. Simulate also saves the pose each blend starts from
 * and ends with ProcessReports. While poses are written to transforms, colliders are kept from
 * receiving the change message, so physics results do not come back to them as outside moves.
 */
#include "Runtime/Physics/PhysicsSimulation.h"

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <cmath>
#include <thread>

namespace
{
// One task is reused for each step, so two steps must not overlap.
CompletionTask s_CompletionTask;
constexpr int kDeepestBodyList = 63;

Transform* StepTransformOf(Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

bool StepHasMaskReceiver(GameObject& go, const MessageDescriptor& message)
{
    return MessageMaskHolds(go.GetMessageMask(), message);
}

// "<message> <context>" where the context names the collider's place in the scene.
core::string ColliderWarningText(const ColliderWarning& warning)
{
    // A missing message or context leaves its part empty, and the separating space is added only
    // when both exist: "Bad" and "A/B" give "Bad A/B". A mesh that is not loaded is left out, as
    // the lookup does not load it.
    core::string text = warning.message != nullptr ? warning.message : "";
    core::string context;
    if (warning.context != nullptr)
    {
        context = FormatHierarchyPathForMessage(warning.context->GetGameObjectPtr());
        // Mesh colliders name their mesh as well.
        if (const int32_t meshID = GetMeshColliderMeshID(*warning.context); meshID != 0)
            if (Object* mesh = InstanceIDToObjectNoLoad(meshID); mesh != nullptr && mesh->IsDerivedFrom<Mesh>())
            {
                if (!context.empty())
                    context += ", ";
                context += "Mesh asset path \"\" Mesh name \"";
                context += static_cast<Mesh*>(mesh)->GetName();
                context += "\"";
            }
    }
    if (!text.empty() && !context.empty())
        text += " ";
    text += context;
    return text;
}
} // namespace

// Rearms the task for a new step. The count of one is held by Simulate, which drops it only after
// simulate() has been called, so the task cannot complete before then. m_Done must be cleared
// first, or the wait would end at once on the last step's value.
void CompletionTask::Start(physx::PxScene& scene)
{
    mTm = scene.getTaskManager();
    mCont = nullptr;
    mRefCount.store(1);
    m_Done.store(false, std::memory_order_release);
    m_Scene = &scene;
}

// Works on whole collider classes, not on single objects, so each switch-off must be followed by a
// switch-on.
void PhysicsManager::SetCollidersReceiveTransformChanges(bool receive)
{
    MessageHandler& handler = GetMessageHandler();
    for (int32_t classIndex : m_ColliderClasses)
        handler.SetMessageEnabled(static_cast<uint32_t>(classIndex), kOnTransformChanged, receive);
    m_CollidersReceiveTransformChanges = receive;
}

// Files the body by its depth, so that Simulate, which walks the lists from index 0, writes
// parents before children. Otherwise moving a parent would drag along a child already placed.
// Depths are clamped to 0..63: 70 logs the error and lands in list 63, and 63 itself logs too.
void PhysicsManager::SetBodyDepth(int depth, PhysicsListNode<Rigidbody>& node)
{
    if (depth >= kDeepestBodyList)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDeepestBodyList;
    }
    if (depth < 0)
        depth = 0;
    m_BodyDepthLists[depth].PushFront(node);
}

void PhysicsManager::AddInterpolatedBody(PhysicsListNode<RigidbodyInterpolationNode>& node)
{
    m_InterpolatedBodies.PushFront(node);
}

void PhysicsManager::QueueColliderWarning(PhysicsListNode<ColliderWarning>& node)
{
    // A warning still waiting in the list keeps its place and is not added twice.
    if (!node.IsLinked())
        m_ColliderWarnings.PushBack(node);
}

void PhysicsManager::Simulate(float deltaTime)
{
    // Done before the kit is checked, so queued warnings are logged even when there is no scene.
    m_ColliderWarnings.ForEach(
        [](ColliderWarning& warning)
        {
            const core::string text = ColliderWarningText(warning);
            LogMessageOnce(text.c_str(), warning.kind != 0 ? kLogModeWarning : kLogModeError,
                           warning.context != nullptr ? warning.context->GetInstanceID() : 0);
        });
    m_ColliderWarnings.Clear();

    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr || sdk.scene == nullptr)
        return;
    physx::PxScene& scene = *sdk.scene;

    m_InterpolatedBodies.ForEach(
        [](RigidbodyInterpolationNode& node)
        {
            // Cleared for each node, whatever its mode, so a skip lasts only until the next step.
            node.skip = false;
            if (node.body == nullptr || node.body->GetInterpolation() != 1 || node.body->GetActor() == nullptr)
                return;
            // In mode 1 the pose before the step is saved as the start of the blend. It has to be
            // read before simulate() moves the actor.
            const physx::PxTransform pose = node.body->GetActor()->getGlobalPose();
            node.previousPosition = physics_math::FromPx(pose.p);
            node.previousRotation = physics_math::FromPx(pose.q);
        });

    physx::PxSimulationStatistics stats;
    scene.getSimulationStatistics(stats);
    // Without dynamic bodies the step ends here: nothing is simulated, no pose is written and
    // ProcessReports does not run.
    if (stats.nbDynamicBodies == 0)
        return;

    s_CompletionTask.Start(scene);
    scene.simulate(deltaTime, &s_CompletionTask, nullptr, 0, true);
    // Gives up the reference taken in Start. Without this the count would never reach zero and the
    // loop below would not end.
    s_CompletionTask.removeReference();
    while (!s_CompletionTask.IsDone())
    {
        // The waiting thread helps with queued jobs, which may be the step's own work, and yields
        // only when there is none.
        if (!ProcessOneJob())
            std::this_thread::yield();
    }
    // The kit calls onTrigger and onContact from here, so ProcessReports has to come later.
    scene.fetchResults(true);

    SetCollidersReceiveTransformChanges(false);
    for (PhysicsList<Rigidbody>& list : m_BodyDepthLists)
        list.ForEach(
            [](Rigidbody& body)
            {
                physx::PxRigidDynamic* actor = body.GetActor();
                if (actor == nullptr || actor->isSleeping())
                    return;
                // Must come before the transform is written, because the transform still holds the
                // pose before the step and serves as the reference for frozen axes.
                if (body.GetConstraints() != 0)
                    body.ApplyConstraintsToPose();
                // A body with a pending kinematic target has its constraints applied, but its
                // transform is left alone.
                if (body.GetFlags() & Rigidbody::kKinematicTargetPending)
                    return;
                Transform* transform = StepTransformOf(body);
                if (transform == nullptr)
                    return;
                const physx::PxTransform pose = actor->getGlobalPose();
                if (body.GetInterpolation() != 0)
                {
                    transform->SetPositionAndRotationWithoutNotification(physics_math::FromPx(pose.p),
                                                                         physics_math::FromPx(pose.q));
                    transform->SendTransformChanged(kTransformPositionChanged | kTransformRotationChanged);
                }
                else
                    transform->SetPositionAndRotation(physics_math::FromPx(pose.p), physics_math::FromPx(pose.q));
                GameObject& go = body.GetGameObject();
                // The receiver mask is tested first, so the velocity is fetched and packed only
                // when something listens. The message data points at a local, valid for the
                // duration of the send.
                if (StepHasMaskReceiver(go, kOnDidVelocityChange))
                {
                    Vector3f velocity = physics_math::FromPx(actor->getLinearVelocity());
                    MessageData data = MessageData::FromObject(TypeOf<Vector3f>(), &velocity);
                    go.SendMessage(kOnDidVelocityChange, data);
                }
            });
    // Switched back on before the reports, since handlers may move colliders and those moves must
    // reach them.
    SetCollidersReceiveTransformChanges(true);

    ProcessReports();
}

// Puts frozen axes back after the step. Positions are frozen at the centre of mass, not at the
// actor's origin, so the centre is corrected first and the origin derived from it.
void Rigidbody::ApplyConstraintsToPose()
{
    physx::PxRigidDynamic* actor = m_Actor;
    Transform* transform = StepTransformOf(*this);
    if (actor == nullptr || transform == nullptr)
        return;
    const Vector3f P = transform->GetPosition();
    const Quaternionf R = transform->GetRotation();
    const physx::PxTransform pose = actor->getGlobalPose();
    const physx::PxTransform massPose = actor->getCMassLocalPose();
    physx::PxVec3 velocity = actor->getLinearVelocity();

    // The same local mass centre is placed by the simulated pose and by the transform's pose. With
    // Y frozen, a simulated centre (1, 2.9, 0) and a transform centre (0, 3, 0) give (1, 3, 0),
    // and the Y velocity becomes zero.
    const physx::PxVec3 simulatedCenter = pose.q.rotate(massPose.p) + pose.p;
    const physx::PxVec3 transformCenter =
        physics_math::ToPx(P + RotateVectorByQuat(R, physics_math::FromPx(massPose.p)));
    physx::PxVec3 center = simulatedCenter;
    static const int32_t kPositionBits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    static const int32_t kRotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        if ((m_Constraints & kPositionBits[axis]) == 0)
            continue;
        center[axis] = transformCenter[axis];
        velocity[axis] = 0;
    }

    // The kit treats zero inertia as infinite, so a frozen axis cannot be turned by later steps.
    // The axes are those of the mass frame, hence the angular velocity is rotated into it and
    // back. The rotation already reached is kept.
    if (m_Constraints & (kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ))
    {
        physx::PxVec3 inertia = actor->getMassSpaceInertiaTensor();
        const physx::PxQuat massFrame = pose.q * massPose.q;
        physx::PxVec3 angular = massFrame.rotateInv(actor->getAngularVelocity());
        bool changed = false;
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            // An axis whose inertia is already zero is passed over. Freezing Y turns (2, 3, 4)
            // into (2, 0, 4) once; on the next step nothing has changed and the actor is not
            // written again.
            if ((m_Constraints & kRotationBits[axis]) == 0 || !(inertia[axis] > 0))
                continue;
            inertia[axis] = 0;
            angular[axis] = 0;
            changed = true;
        }
        if (changed)
        {
            actor->setMassSpaceInertiaTensor(inertia);
            if (!m_IsKinematic)
                actor->setAngularVelocity(massFrame.rotate(angular), true);
        }
    }
    // Velocities are not set on kinematic bodies, as the kit does not accept them there.
    if (!m_IsKinematic)
        actor->setLinearVelocity(velocity, false);
    // Goes from centre back to origin: centre (1, 3, 0) with mass offset (0, 1, 0) and no rotation
    // gives origin (1, 2, 0).
    actor->setGlobalPose(physx::PxTransform(center - pose.q.rotate(massPose.p), pose.q), false);
}

// Replaces the displayed pose with the actor's own before a fixed step. ApplyConstraintsToPose
// depends on this, as it takes the transform for the pose before the step. Sleeping bodies are
// left as they are.
void PhysicsManager::ResetInterpolatedPoses()
{
    if (!IsPhysicsAvailable())
        return;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    m_InterpolatedBodies.ForEach(
        [dispatch](RigidbodyInterpolationNode& node)
        {
            physx::PxRigidDynamic* actor = node.body != nullptr ? node.body->GetActor() : nullptr;
            if (actor == nullptr || actor->isSleeping())
                return;
            Transform* transform = StepTransformOf(*node.body);
            if (transform == nullptr)
                return;
            const physx::PxTransform pose = actor->getGlobalPose();
            transform->SetPositionAndRotationWithoutNotification(physics_math::FromPx(pose.p),
                                                                 physics_math::FromPx(pose.q));
            // The setter used above gives no notification, so the hierarchy is queued for change
            // dispatch by hand.
            if (dispatch != nullptr && transform->GetHierarchy() != nullptr)
                dispatch->QueueHierarchy(*transform->GetHierarchy());
        });
}

// Writes display poses only; the actors are not touched. The early returns come before the
// messages are switched off, so the switch-on at the end is reached whenever they were.
void PhysicsManager::InterpolatePoses()
{
    if (!m_InterpolationEnabled || !IsPhysicsAvailable())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    const uint32_t bodyClass = TypeOf<Rigidbody>()->runtimeTypeIndex;
    SetCollidersReceiveTransformChanges(false);
    // Rigidbodies are silenced as well as colliders, or a display pose would reach the body as a
    // move.
    handler.SetMessageEnabled(bodyClass, kOnTransformChanged, false);

    const double elapsed = time->GetCurTime() - time->GetFixedTime();
    const double step = time->GetFixedDeltaTime();
    // Share of the current step that has passed: time 1.01, fixed time 1.00 and step 0.02 give
    // 0.5. A step of zero gives 1, the newest pose. Only the fraction is clamped; extrapolation
    // uses the elapsed time as it is.
    double fraction = step > 0 ? elapsed / step : 1.0;
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    const float f = static_cast<float>(fraction);
    const float elapsedF = static_cast<float>(elapsed);

    m_InterpolatedBodies.ForEach(
        [f, elapsedF](RigidbodyInterpolationNode& node)
        {
            physx::PxRigidDynamic* actor = node.body != nullptr ? node.body->GetActor() : nullptr;
            if (node.skip || actor == nullptr || actor->isSleeping())
                return;
            Transform* transform = StepTransformOf(*node.body);
            if (transform == nullptr)
                return;
            const physx::PxTransform pose = actor->getGlobalPose();
            Vector3f position = physics_math::FromPx(pose.p);
            Quaternionf rotation = physics_math::FromPx(pose.q);
            if (node.body->GetInterpolation() == 2)
            {
                // Mode 2 runs ahead of the last pose: 5 units per second over 0.01 s adds 0.05.
                position = position + elapsedF * physics_math::FromPx(actor->getLinearVelocity());
                const physx::PxVec3 omega = actor->getAngularVelocity();
                const float speed = omega.magnitude();
                if (speed > 1e-5f)
                {
                    const physx::PxVec3 axis = omega * (1.0f / speed);
                    // A quaternion takes half the angle: 2 rad/s over 0.01 s turns by 0.02, so
                    // half is 0.01. Below the speed threshold the rotation is left alone, which
                    // also avoids dividing by almost zero.
                    const float half = 0.5f * elapsedF * speed;
                    const float s = std::sin(half);
                    Quaternionf delta(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
                    const float norm =
                        std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z + delta.w * delta.w);
                    delta = norm < 1e-5f ? Quaternionf(0, 0, 0, 1)
                                         : Quaternionf(delta.x / norm, delta.y / norm, delta.z / norm, delta.w / norm);
                    // The turn is applied from the left because the angular velocity is in world
                    // space.
                    rotation = delta * rotation;
                }
            }
            else if (node.body->GetInterpolation() == 1)
            {
                // Mode 1 blends from the saved pose to the newest: at f = 0.25, x going from 0 to
                // 4 shows 1. The display thus runs up to one step behind the physics.
                position = f * position + (1.0f - f) * node.previousPosition;
                rotation = Slerp(node.previousRotation, rotation, f);
            }
            else
                return;
            transform->SetPositionAndRotation(position, rotation);
        });

    SetCollidersReceiveTransformChanges(true);
    handler.SetMessageEnabled(bodyClass, kOnTransformChanged, true);
}

// Drops the remembered trigger pairs without exit messages, then rebuilds the scene if no actor is
// left in it.
void PhysicsManager::OnLevelUnloaded()
{
    m_StayingTriggerPairs.clear();
    m_StayingRemovals.clear();
    m_QuietTriggerPairs.clear();
    m_QuietRemovals.clear();
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr || sdk.scene == nullptr)
        return;
    const physx::PxActorTypeSelectionFlags all =
        physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC | physx::PxActorTypeSelectionFlag::eRIGID_STATIC;
    // Any remaining actor, dynamic or static, keeps the old scene, since releasing it would take
    // the scene from under that actor.
    if (sdk.scene->getNbActors(all) != 0)
        return;
    // Detached first, so releasing the scene cannot call back into the manager.
    sdk.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    CreatePhysicsScene(m_EnableAdaptiveForce, m_EnablePCM);
    // Scene creation may fail and leave null. A new scene starts without a callback, so without
    // this no trigger or contact would be recorded.
    if (sdk.scene != nullptr)
        sdk.scene->setSimulationEventCallback(this);
    // The controllers and the manager's settings belong to the old scene, so both are applied anew
    // once the new one exists.
    RecreateCharacterControllers();
    ApplySceneSettings();
}

// ---------------------------------------------------------------------------------------------
// Player-loop steps

void PhysicsRestoreInterpolatedPosesStep()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    TimeManager* time = GetTimeManagerPtr();
    // Only when a fixed step is due: in other frames the displayed pose must stay, or bodies would
    // jump back to the physics pose.
    if (manager == nullptr || time == nullptr || !time->IsFixedStepDue())
        return;
    manager->ResetInterpolatedPoses();
}

void PhysicsFixedUpdateStep()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    TimeManager* time = GetTimeManagerPtr();
    if (manager == nullptr || time == nullptr)
        return;
    manager->Simulate(time->GetFixedDeltaTime());
}

void PhysicsInterpolationStep()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InterpolatePoses();
}

void InstallPhysicsPlayerLoopSteps()
{
    NoteSeamInstalled("InstallPhysicsPlayerLoopSteps", true);
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    steps[kStepPhysicsRestoreInterpolatedPoses] = &PhysicsRestoreInterpolatedPosesStep;
    steps[kStepPhysicsFixedUpdate] = &PhysicsFixedUpdateStep;
    steps[kStepPhysicsInterpolation] = &PhysicsInterpolationStep;
}

// Clears a slot only if it still holds this module's function, so a step installed there by others
// survives. The seam name must match the one used at installation.
void UninstallPhysicsPlayerLoopSteps()
{
    NoteSeamInstalled("InstallPhysicsPlayerLoopSteps", false);
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    if (steps[kStepPhysicsRestoreInterpolatedPoses] == &PhysicsRestoreInterpolatedPosesStep)
        steps[kStepPhysicsRestoreInterpolatedPoses] = nullptr;
    if (steps[kStepPhysicsFixedUpdate] == &PhysicsFixedUpdateStep)
        steps[kStepPhysicsFixedUpdate] = nullptr;
    if (steps[kStepPhysicsInterpolation] == &PhysicsInterpolationStep)
        steps[kStepPhysicsInterpolation] = nullptr;
}
