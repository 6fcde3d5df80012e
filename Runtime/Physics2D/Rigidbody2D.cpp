/*
 * Ties a rigid body component to its solver body: serialized fields are the lasting state, and
 * m_Body exists only while the component is active in a world. CreateBody builds the body from the
 * fields, OnAfterLoad pushes the fields onto it again, and Deactivate destroys it and hands its
 * colliders on. Setters store their field first and touch the body only if there is one.
 * m_Interpolation holds the last known Transform pose and any velocity set aside during a move,
 * which the ApplyPending methods put back. Transform, layer and animator messages arrive through
 * the callbacks registered at the end.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DConsistency.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/ContactManager.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/WheelJoint.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kBodyDegreesToRadians = 0.017453292f;
constexpr float kBodyRadiansToDegrees = 57.29578f;
constexpr float kBodyMinMass = 0.0001f;
constexpr float kBodyMaxValue = 1000000.0f;
constexpr uint32_t kBodyTypeMetaFlag = 0x800000;
constexpr uint32_t kConstraintsMetaFlag = 0x400000;
// In world units, compared per axis in OnTransformChanged to tell a real move from the echo of a
// pose already known.
constexpr float kMovedTolerance = 0.0001f;

// The awake modes of OnAfterLoad this class tells apart.
constexpr uint32_t kLoadSkipsSettings = 1u | 2u | 4u;
// This bit skips the settings block of OnAfterLoad but still runs its material and collider block.
constexpr uint32_t kLoadCreatedFromCode = 4u;
// This bit runs the settings block, and is the one that lets sleeping mode 2 put the body to sleep
// there.
constexpr uint32_t kLoadActivated = 8u;
constexpr uint32_t kLoadAnimated = 16u;

void WarnScript(const char* message, int32_t instanceID)
{
    LogMessage(message, 0, __FILE_NAME__, __LINE__, kLogModeWarning, instanceID);
}

// The solver's wake rule: an asleep body gets its awake flag and sleep time 0.
void WakeBody(b2Body& body)
{
    // A body that is already awake is left alone, so its accumulated sleep time is not reset.
    if (!body.IsAwake())
        body.SetAwake(true);
}

void SetAutoSleep(b2Body& body, bool allowed)
{
    if (allowed)
        body.m_flags |= b2Body::e_autoSleepFlag;
    else
    {
        body.m_flags &= static_cast<uint16_t>(~b2Body::e_autoSleepFlag);
        // A body that may no longer sleep must not stay asleep, so clearing the flag also wakes
        // it.
        body.SetAwake(true);
    }
}

void OnRigidbody2DTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The integer is a mask of the kTransform change flags that OnTransformChanged tests.
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(data.value.intValue);
}

void OnRigidbody2DLayersChangedMessage(void* receiver, int, MessageData&)
{
    // A new layer can change what the body collides with, so a sleeping body is woken to take part
    // in the next step.
    static_cast<Rigidbody2D*>(receiver)->SetSleeping(false);
}

void OnRigidbody2DAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    if (data.value.objectValue != nullptr)
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMove(
            *static_cast<AnimatorMoveRecord2D*>(data.value.objectValue));
}

// NaN and infinity become 1 rather than a limit. A mass of 0 becomes 0.0001, which keeps the
// inverse mass finite, and 5000000 becomes 1000000.
float ClampMass(float mass)
{
    if (!std::isfinite(mass))
        return 1.0f;
    return mass < kBodyMinMass ? kBodyMinMass : mass > kBodyMaxValue ? kBodyMaxValue : mass;
}
} // namespace

Rigidbody2D::Rigidbody2D(MemLabel label) : Component(label)
{
    m_Interpolation.owner = this;
}

// Pair records name the rigid body of each side: none may outlive it.
Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::ReleaseBeforeDestroy()
{
    // The world's listener belongs to the main thread; the destructor may run on the deletion worker.
    if (PhysicsWorld2D* holder = GetPhysicsWorld2D())
        holder->listener.ForgetRigidbody(this);
    Component::ReleaseBeforeDestroy();
}

// Each type other than dynamic and kinematic, type 3 included, maps to a static solver body.
b2BodyType Rigidbody2D::SolverTypeOf(int32_t bodyType)
{
    return bodyType == kRigidbodyDynamic     ? b2_dynamicBody
           : bodyType == kRigidbodyKinematic ? b2_kinematicBody
                                             : b2_staticBody;
}

// Resets the serialized fields only; a live body keeps its old values until OnAfterLoad applies
// the new ones.
void Rigidbody2D::ResetDefaults()
{
    Component::ResetDefaults();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_BodyType = 0;
    m_Material = PPtr<PhysicsMaterial2D>();
}

void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    const physics2d::ConsistencyContext c{"Rigidbody2D", GetInstanceID()};
    m_Mass = physics2d::ClampField(c, "m_Mass", m_Mass, kBodyMinMass, kBodyMaxValue, 1.0f);
    m_LinearDrag = physics2d::ClampField(c, "m_LinearDrag", m_LinearDrag, 0.0f, kBodyMaxValue, 0.0f);
    m_AngularDrag = physics2d::ClampField(c, "m_AngularDrag", m_AngularDrag, 0.0f, kBodyMaxValue, 0.05f);
    m_GravityScale = physics2d::ClampField(c, "m_GravityScale", m_GravityScale, -kBodyMaxValue, kBodyMaxValue, 1.0f);
    // Compared unsigned: a negative stored value counts as large. Body type 3 stays (a static
    // solver body that the engine's own tests for "static" do not treat as one).
    if (static_cast<uint32_t>(m_Interpolate) >= 3)
        m_Interpolate = 0;
    // The fallback is 1, as in ResetDefaults, because 0 is a valid mode with its own meaning: the
    // body may not sleep at all.
    if (static_cast<uint32_t>(m_SleepingMode) >= 3)
        m_SleepingMode = 1;
    if (static_cast<uint32_t>(m_CollisionDetection) >= 2)
        m_CollisionDetection = 0;
    if (static_cast<uint32_t>(m_BodyType) >= 4)
        m_BodyType = 0;
}

// The order of the calls is the layout of the stored data, so fields cannot be reordered freely.
// The older-version branches run after the current fields and overwrite what those left behind.
template <typename TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    Component::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The reference-remapping pass needs only the material, the one object reference this
        // class adds.
        transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        transfer.Transfer(m_BodyType, "m_BodyType", kBodyTypeMetaFlag);
        transfer.Transfer(m_Simulated, "m_Simulated");
        transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
        transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
        // Realigns the stream after the run of bools, before the floats.
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlag);
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Version 1 stored a single bool for locked rotation. It sets or clears only the
            // rotation bit and leaves the position bits of m_Constraints as they are.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                bool fixedAngle = false;
                transfer.Transfer(fixedAngle, "m_FixedAngle");
                m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
            }
            // Up to version 3 a bool chose between kinematic and dynamic, so such data can never
            // load as static. Version 1 data passes through both branches.
            if (transfer.IsVersionSmallerOrEqual(3))
            {
                bool kinematic = false;
                transfer.Transfer(kinematic, "m_IsKinematic");
                m_BodyType = kinematic ? kRigidbodyKinematic : kRigidbodyDynamic;
            }
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(Rigidbody2D)

// ---------------------------------------------------------------------------------------------
// Mass rules

bool Rigidbody2D::GetExplicitInertia(float* inertia) const
{
    // The output is written only when an explicit value is in use; on false the caller's variable
    // keeps what it held.
    if (m_UseExplicitInertia)
        *inertia = m_ExplicitInertia;
    return m_UseExplicitInertia;
}

bool Rigidbody2D::GetExplicitCenterOfMass(b2Vec2* center) const
{
    if (m_UseExplicitCenterOfMass)
        *center = b2Vec2(m_ExplicitCenterOfMass.x, m_ExplicitCenterOfMass.y);
    return m_UseExplicitCenterOfMass;
}

// Takes a computed mass without resetting the body's mass data. SetMass could not be used here,
// since it refuses bodies with auto-mass.
void Rigidbody2D::StoreAutoMass(float mass)
{
    m_Mass = ClampMass(mass);
}

// The freeze joints are anchored at the centre of mass, which a mass reset can move, so they are
// rebuilt. During destruction nothing may be created on the body, so the call is skipped.
void Rigidbody2D::OnMassDataReset(b2Body*, bool fromDestruction)
{
    if (!fromDestruction)
        UpdateConstraints(false);
}

// ---------------------------------------------------------------------------------------------
// The body's life

void Rigidbody2D::ResetPoses()
{
    // Makes both ends of the interpolation equal to the last known pose, so that no blend starts
    // from an outdated one. lastWritten must be up to date before this is called.
    m_Interpolation.hasPreviousPose = false;
    m_Interpolation.previous = m_Interpolation.lastWritten;
    m_Interpolation.current = m_Interpolation.lastWritten;
}

// Does nothing if a body exists or there is no world, so it may be called repeatedly.
void Rigidbody2D::CreateBody()
{
    b2World* world = GetPhysics2DWorld();
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef def;
    def.type = SolverTypeOf(m_BodyType);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    // Collision detection 1 makes the body a bullet, which the solver also sweeps against other
    // moving bodies so that it does not pass through them.
    def.bullet = m_CollisionDetection == 1;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.active = m_Simulated;
    // Gives code that holds only the solver body a way back to this component.
    def.userData = this;
    if (IsStaticRigidbody())
    {
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        // Mode 0 never sleeps, mode 1 starts awake and may sleep later, and mode 2 starts asleep.
        def.allowSleep = m_SleepingMode != 0;
        def.awake = m_SleepingMode != 2;
    }
    GameObject* go = GetGameObjectPtr();
    // The pose comes from the Transform only when the game object is active; otherwise the
    // definition keeps its default position and angle.
    if (go != nullptr && go->IsActive())
        if (Transform* transform = go->QueryTransform())
        {
            m_Interpolation.lastWritten.position = transform->GetPosition();
            m_Interpolation.lastWritten.rotation = transform->GetRotation();
            def.position = b2Vec2(m_Interpolation.lastWritten.position.x, m_Interpolation.lastWritten.position.y);
            def.angle = ZAngleOfRotation(m_Interpolation.lastWritten.rotation);
        }
    m_Body = world->CreateBody(&def);
    if (m_Body == nullptr)
        return;
    // The definition carries no mass, so the mass rules have to be run once on the new body,
    // before any collider is attached.
    m_Body->ResetMassData();
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

// The mode bits choose the work. Each mode creates a missing body if the component is active;
// settings are applied unless bit 1, 2 or 4 is set; material and colliders are refreshed for mode
// 0 and for bits 4 and 16. Mode 8 therefore applies settings without the last block, and mode 4
// does the reverse.
void Rigidbody2D::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    if (m_Body == nullptr && IsActive())
        CreateBody();
    if ((mode & kLoadSkipsSettings) == 0)
    {
        if (m_Body != nullptr)
            m_Body->SetActive(m_Simulated);
        // The field is passed to its own setter, so old and new type are equal and only the force
        // flag makes the call do its work.
        SetBodyType(m_BodyType, true);
        // SetMass would warn and return for an auto-mass body, so the mass data is reset directly.
        if (m_UseAutoMass)
        {
            if (m_Body != nullptr)
                m_Body->ResetMassData();
        }
        else
            SetMass(m_Mass);
        m_LinearDrag = std::isfinite(m_LinearDrag) ? std::clamp(m_LinearDrag, 0.0f, kBodyMaxValue) : 0.0f;
        m_AngularDrag = std::isfinite(m_AngularDrag) ? std::clamp(m_AngularDrag, 0.0f, kBodyMaxValue) : 0.05f;
        // During a pending move the damping on the body is held at a temporary value, and the
        // matching ApplyPending method restores it from the field. The same holds for the angular
        // damping below.
        if (m_Body != nullptr && !m_Interpolation.linearVelocityPending)
            m_Body->m_linearDamping = m_LinearDrag;
        if (m_Body != nullptr && !m_Interpolation.angularVelocityPending)
            m_Body->m_angularDamping = m_AngularDrag;
        SetGravityScale(m_GravityScale);
        ResetPoses();
        if (m_Body != nullptr)
        {
            if (m_CollisionDetection == 1)
                m_Body->m_flags |= b2Body::e_bulletFlag;
            else
                m_Body->m_flags &= static_cast<uint16_t>(~b2Body::e_bulletFlag);
        }
        SetSleepingMode(m_SleepingMode);
        // SetBodyType above has already woken the body through RefreshAttachedColliders. On
        // activation, mode 2 therefore has to put it back to sleep here, after the other settings.
        if (m_SleepingMode == 0)
            SetSleeping(false);
        else if ((mode & kLoadActivated) != 0)
            SetSleeping(m_SleepingMode == 2);
    }
    if (mode == 0 || (mode & (kLoadCreatedFromCode | kLoadAnimated)) != 0)
    {
        // The material is stored before the colliders are rebuilt, so that the new fixtures can
        // pick it up.
        SetMaterial(m_Material);
        RefreshAttachedColliders();
    }
}

void Rigidbody2D::Deactivate(int kind)
{
    if (m_Body != nullptr)
    {
        // The freeze joints go first, while the body still exists. Destroying the body destroys
        // its joints too, which would leave m_FreezeX and m_FreezeY pointing at freed memory.
        UpdateConstraints(true);
        if (b2World* world = m_Body->GetWorld())
        {
            // The colliders leave the body first (their contacts end with their Exit), then move
            // to the next rigid body up or the ground body.
            const std::vector<Collider2D*> colliders = DetachCollidersFromBody(*m_Body);
            world->DestroyBody(m_Body);
            // Cleared before the colliders create new fixtures, so that none of them can attach to
            // the destroyed body again.
            m_Body = nullptr;
            // Colliders that are not in the update lists get no new fixtures.
            for (Collider2D* collider : colliders)
                if (collider->IsInUpdateLists())
                    collider->CreateFixtures(this);
            if (!IsGamePlaying())
                world->m_contactManager.FlushNewPairs();
        }
        // With no manager to take the component off its lists, both nodes are unlinked here, so no
        // list keeps a node of an inactive body.
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->RemoveRigidbody(*this);
        else
        {
            m_DepthNode.Unlink();
            m_Interpolation.node.Unlink();
        }
    }
    Component::Deactivate(kind);
}

// ---------------------------------------------------------------------------------------------
// Settings

void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    // The type is stored even without a body, and CreateBody uses it later. With a body, an
    // unchanged type returns early unless forced.
    const int32_t old = m_BodyType;
    m_BodyType = type;
    if (m_Body == nullptr || (type == old && !force))
        return;
    // The solver type changes first because the steps below depend on it: a pending velocity is
    // dropped on a static body, and UpdateConstraints creates no freeze joints for one.
    m_Body->SetType(SolverTypeOf(m_BodyType));
    if (IsStaticRigidbody() && m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
    ResetPoses();
    ApplyPendingLinearVelocity();
    ApplyPendingAngularVelocity();
    UpdateConstraints(false);
    RefreshAttachedColliders();
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        WarnScript("Mass cannot be set on the rigid-body when it is using auto-mass.", GetInstanceID());
        return;
    }
    // Stored with or without a body; ResetMassData then derives the body's mass data from the new
    // value.
    m_Mass = ClampMass(mass);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = std::isfinite(scale) ? std::clamp(scale, -kBodyMaxValue, kBodyMaxValue) : 1.0f;
    // A change of no more than 0.000001 is not written, so setting the same scale again does not
    // wake a sleeping body.
    if (m_Body == nullptr || !(std::fabs(m_Body->m_gravityScale - m_GravityScale) > 0.000001f))
        return;
    m_Body->m_gravityScale = m_GravityScale;
    // At scale 0 gravity no longer acts on the body, so a sleeping one has no reason to wake.
    if (m_GravityScale != 0.0f)
        WakeBody(*m_Body);
}

void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    // Modes 1 and 2 act alike here; they differ only in the state the body starts in, which
    // CreateBody and OnAfterLoad set.
    m_SleepingMode = mode;
    if (m_Body != nullptr)
        SetAutoSleep(*m_Body, mode != 0);
}

void Rigidbody2D::SetSleeping(bool asleep)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!asleep);
}

void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    if (m_Body == nullptr)
        return;
    // A collider with several fixtures appears several times in the body's list; the seen list
    // makes ApplyMaterial run once for each collider.
    std::vector<Collider2D*> seen;
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (auto* collider = static_cast<Collider2D*>(f->GetUserData()))
            if (std::find(seen.begin(), seen.end(), collider) == seen.end())
            {
                seen.push_back(collider);
                collider->ApplyMaterial();
            }
}

void Rigidbody2D::RefreshAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    // Recreates the attached fixtures so that they match the body's new state, then wakes the
    // body, so a caller that wants it asleep must say so afterwards.
    if (GetGameObjectPtr() != nullptr)
        RecreateAttachedColliders2D(GetGameObject(), nullptr);
    SetSleeping(false);
}

void Rigidbody2D::UpdateConstraints(bool destroyOnly)
{
    if (m_Body == nullptr)
        return;
    b2World* world = m_Body->GetWorld();
    // Frozen rotation is a flag on the solver body, whereas frozen positions need joints. Existing
    // joints are always destroyed first, so repeated calls do not pile them up.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    for (b2Joint** joint : {&m_FreezeX, &m_FreezeY})
        if (*joint != nullptr)
        {
            world->DestroyJoint(*joint);
            *joint = nullptr;
        }
    if (!IsGamePlaying())
        world->m_contactManager.FlushNewPairs();
    // Body type 3 is a static solver body too: it gets no freeze joints either.
    if (destroyOnly || m_Body->GetType() == b2_staticBody)
        return;
    // A joint can only connect bodies of the same world, so no freeze joint is made without a
    // matching ground body.
    b2Body* ground = GetPhysics2DGroundBody();
    if (ground == nullptr || ground->GetWorld() != world)
        return;
    // A wheel joint keeps the body's centre on a line through its current position along the axis.
    // With frequency 0 there is no spring, and with the motor off the body moves freely along that
    // line and can still rotate.
    auto freeze = [&](const b2Vec2& axis) -> b2Joint*
    {
        b2WheelJointDef def;
        def.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axis);
        def.userData = nullptr;
        // Must stay true: colliders without a rigid body sit on the ground body, and a joint that
        // switched collision off would let this body pass through them.
        def.collideConnected = true;
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        def.frequencyHz = 0.0f;
        def.dampingRatio = 0.7f;
        return world->CreateJoint(&def);
    };
    // The axis is the direction that stays free, so freezing x uses (0, 1) and freezing y uses (1,
    // 0). With both bits set, the two joints together pin the centre.
    if (m_Constraints & kFreezePositionX)
        m_FreezeX = freeze(b2Vec2(0.0f, 1.0f));
    if (m_Constraints & kFreezePositionY)
        m_FreezeY = freeze(b2Vec2(1.0f, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Motion

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || IsStaticRigidbody())
        return Vector2f();
    // During a move the solver's velocity is only the one that reaches the target, so the velocity
    // set aside is reported instead.
    if (m_Interpolation.linearVelocityPending)
        return m_Interpolation.pendingLinearVelocity;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

void Rigidbody2D::SetVelocity(const Vector2f& v)
{
    if (IsStaticRigidbody())
    {
        WarnScript("Cannot use 'velocity' on a static body.", GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    // Stored for later, so that the running move is not disturbed; ApplyPendingLinearVelocity
    // writes it to the body.
    if (m_Interpolation.linearVelocityPending)
    {
        m_Interpolation.pendingLinearVelocity = v;
        return;
    }
    // Catches body type 3, which is static in the solver but passes the IsStaticRigidbody test
    // above, so it returns without a warning.
    if (m_Body->GetType() == b2_staticBody)
        return;
    // A zero velocity is written without waking a sleeping body.
    if (v.x * v.x + v.y * v.y > 0.0f)
        WakeBody(*m_Body);
    m_Body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || IsStaticRigidbody())
        return 0.0f;
    const float w =
        m_Interpolation.angularVelocityPending ? m_Interpolation.pendingAngularVelocity : m_Body->GetAngularVelocity();
    // The solver works in radians per second and this interface in degrees: 3.14159 is returned as
    // about 180.
    return w * kBodyRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degrees)
{
    if (IsStaticRigidbody())
    {
        WarnScript("Cannot use 'angularVelocity' on a static body.", GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    // Converted before the pending check, so the value set aside is in radians, as
    // ApplyPendingAngularVelocity expects.
    const float w = degrees * kBodyDegreesToRadians;
    if (m_Interpolation.angularVelocityPending)
    {
        m_Interpolation.pendingAngularVelocity = w;
        return;
    }
    if (m_Body->GetType() == b2_staticBody || m_Body->IsFixedRotation())
        return;
    if (w * w > 0.0f)
        WakeBody(*m_Body);
    m_Body->SetAngularVelocity(w);
}

void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    WakeBody(*m_Body);
    const b2Vec2 f(force.x, force.y);
    // Mode 0 adds to the force the solver integrates over the next step. Other modes act as an
    // impulse at once: (4, 0) on a mass of 2 adds (2, 0) to the velocity.
    if (mode != 0)
        m_Body->m_linearVelocity += m_Body->GetInverseMass() * f;
    else
        m_Body->m_force += f;
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    WakeBody(*m_Body);
    const b2Vec2 f(force.x, force.y);
    const b2Vec2 r = b2Vec2(position.x, position.y) - m_Body->GetWorldCenter();
    // The 2D cross product of lever arm and force. An arm of (1, 0) with a force of (0, 3) gives
    // 3, a counter-clockwise turn; a force along the arm gives 0.
    const float k = r.x * f.y - r.y * f.x;
    if (mode != 0)
    {
        m_Body->m_linearVelocity += m_Body->GetInverseMass() * f;
        m_Body->m_angularVelocity += m_Body->GetInverseInertia() * k;
    }
    else
    {
        m_Body->m_force += f;
        m_Body->m_torque += k;
    }
}

void Rigidbody2D::AddTorque(float torque, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic || m_Body->GetType() != b2_dynamicBody)
        return;
    WakeBody(*m_Body);
    // An impulse changes the angular velocity by torque divided by inertia, in radians per second.
    // With fixed rotation the inverse inertia is 0, so nothing turns.
    if (mode != 0)
        m_Body->m_angularVelocity += m_Body->GetInverseInertia() * torque;
    else
        m_Body->m_torque += torque;
}

// Does not set the angle but gives the body the angular velocity that reaches it in one fixed
// step, so contacts still act on the way. The earlier velocity is set aside until
// ApplyPendingAngularVelocity.
void Rigidbody2D::MoveRotation(float degrees)
{
    if (IsStaticRigidbody())
    {
        WarnScript("Cannot use 'MoveRotation' on a static body.", GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    const float target = degrees * kBodyDegreesToRadians;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    const float a = m_Body->GetAngle();
    // Reduces the difference to the shortest turn: from 350 to 10 degrees it is +20, not -340.
    const float d = std::atan2(std::sin(target - a), std::cos(target - a));
    // Saved only by the first call of a move. A second call before the velocity is restored would
    // otherwise save the temporary velocity as the real one.
    if (!m_Interpolation.angularVelocityPending)
        m_Interpolation.pendingAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation() && dt > 0.0f)
    {
        // A turn of 20 degrees is 0.349 radians; with a step of 0.02 seconds this gives about
        // 17.45 radians per second. A step of 0 skips the block and so avoids the division.
        const float w = (1.0f / dt) * d;
        if (w * w > 0.0f)
            WakeBody(*m_Body);
        m_Body->SetAngularVelocity(w);
    }
    // Damping would slow the body short of the target, so it is off until the pending velocity is
    // restored.
    m_Body->m_angularDamping = 0.0f;
    m_Interpolation.angularVelocityPending = true;
}

void Rigidbody2D::ApplyPendingLinearVelocity()
{
    if (!m_Interpolation.linearVelocityPending)
        return;
    // Cleared first, so that a component without a body does not carry an old velocity over to its
    // next one.
    m_Interpolation.linearVelocityPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        const Vector2f& v = m_Interpolation.pendingLinearVelocity;
        if (v.x != 0.0f || v.y != 0.0f)
            WakeBody(*m_Body);
        m_Body->SetLinearVelocity(b2Vec2(v.x, v.y));
    }
    // Restored for static bodies as well, so the damping is right if the type changes later.
    m_Body->m_linearDamping = m_LinearDrag;
}

void Rigidbody2D::ApplyPendingAngularVelocity()
{
    if (!m_Interpolation.angularVelocityPending)
        return;
    m_Interpolation.angularVelocityPending = false;
    if (m_Body == nullptr)
        return;
    // A body whose rotation was fixed after the move began drops the saved velocity but still gets
    // its damping back.
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        const float w = m_Interpolation.pendingAngularVelocity;
        if (w != 0.0f)
            WakeBody(*m_Body);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->m_angularDamping = m_AngularDrag;
}

// Puts the body at the origin and at rest, then runs OnAfterLoad with mode 0, the mode that
// applies both the settings and the collider block.
void Rigidbody2D::ResetInvalidBody()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
    OnAfterLoad(0);
}

// Carries Transform changes to the solver body. When physics itself writes the Transforms, an
// awake dynamic body ignores the message, since the pose came from that body.
void Rigidbody2D::OnTransformChanged(int32_t flags)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool messagesOn = manager == nullptr || manager->GetColliderTransformMessages();
    if (!messagesOn)
    {
        // While physics writes transforms only kinematic and sleeping bodies follow.
        if (IsStaticRigidbody() || m_Interpolation.writingTransform ||
            !(m_BodyType == kRigidbodyKinematic || !m_Body->IsAwake()))
            return;
    }
    // A new parent can change the body's depth in the hierarchy, so it is registered with the
    // manager again.
    if ((flags & kTransformParentChanged) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);
    // A change flushed by animation still moves the body, but leaves its interpolation poses and
    // pending velocities as they are.
    const bool held = (flags & kTransformAnimationFlush) != 0 && m_Body->GetType() != b2_staticBody;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const bool positionChanged = (flags & kTransformPositionChanged) != 0;
    const bool rotationChanged = (flags & kTransformRotationChanged) != 0;
    if (positionChanged || rotationChanged)
    {
        const Vector3f p = transform->GetPosition();
        bool moved = true;
        // With interpolation mode 1, a position within 0.0001 of the last known one is no move:
        // 5.00005 after 5 is ignored. Without this test such a message would teleport the body and
        // end its interpolation. z is not compared.
        if (positionChanged && m_Interpolation.hasPreviousPose && m_Interpolate == 1)
            moved = std::fabs(p.x - m_Interpolation.lastWritten.position.x) > kMovedTolerance ||
                    std::fabs(p.y - m_Interpolation.lastWritten.position.y) > kMovedTolerance;
        m_Interpolation.lastWritten.position = p;
        m_Interpolation.lastWritten.rotation = transform->GetRotation();
        // Starts from the body's own pose, so a message about only rotation does not overwrite the
        // solver's position, and the reverse.
        b2Vec2 position = m_Body->GetPosition();
        float angle = m_Body->GetAngle();
        if (positionChanged)
            position = b2Vec2(p.x, p.y);
        bool apply = moved;
        if (rotationChanged)
        {
            angle = ZAngleOfRotation(m_Interpolation.lastWritten.rotation);
            apply = true;
        }
        if (apply)
        {
            // The transform comes first, because the collider rebuild and the joints both use the
            // new pose. Freeze joints left at the old centre would pull the body back.
            m_Body->SetTransform(position, angle);
            RefreshAttachedColliders();
            UpdateConstraints(false);
        }
        if (!held && messagesOn)
        {
            if (apply)
                ResetPoses();
            // Placing the Transform directly ends a move in progress on that axis of motion, so
            // the velocity and damping from before the move return.
            if (positionChanged)
                ApplyPendingLinearVelocity();
            if (rotationChanged)
                ApplyPendingAngularVelocity();
        }
    }
    // Joint components would re-create their joints here (flags 1, 2, 8); none exists yet.
}

void Rigidbody2D::OnAnimatorMove(AnimatorMoveRecord2D& record)
{
    if (m_Body == nullptr || IsStaticRigidbody() || record.consumed)
        return;
    // q and -q are the same rotation; making w non-negative keeps the angle within -180 to 180
    // degrees. For z = 0.7071 and w = -0.7071 the result is -90 rather than 270.
    Quaternionf recordRotation = record.rotation.w < 0.0f ? -record.rotation : record.rotation;
    const float recordAngle = 2.0f * std::atan2(recordRotation.z, recordRotation.w);
    // A kinematic body is placed directly, with a relative position and an absolute angle. Other
    // bodies are driven through velocities, so collisions still affect them.
    if (m_BodyType == kRigidbodyKinematic)
    {
        const b2Vec2 p = m_Body->GetPosition() + b2Vec2(record.deltaPosition.x, record.deltaPosition.y);
        m_Body->SetTransform(p, recordAngle);
    }
    else
    {
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
        const Quaternionf q = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
        const Vector2f v = m_Interpolation.linearVelocityPending
                               ? m_Interpolation.pendingLinearVelocity
                               : Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
        const TimeManager* time = GetTimeManagerPtr();
        const float inv = time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
        const float g = record.gravityWeight;
        if (m_GravityScale > 0.0f)
            if (const Physics2DSettings* settings = GetPhysics2DSettings())
            {
                // Cancels the share of gravity that animation replaces. With scale 1, mass 2,
                // weight 0.25 and gravity -9.81, k is -1.5 and the upward force is 14.715, three
                // quarters of the body's weight of 19.62. A weight of 1 adds no force.
                const float k = m_GravityScale * m_Mass * -(1.0f - g);
                AddForce(Vector2f(settings->GetGravity().x * k, settings->GetGravity().y * k), 0);
            }
        if (m_Body->GetType() != b2_staticBody)
        {
            // Turns the movement of one frame into a velocity: 0.1 units at an inverse delta time
            // of 50 is 5 units per second.
            const Vector3f vd(record.deltaPosition.x * inv, record.deltaPosition.y * inv, record.deltaPosition.z * inv);
            // The conjugate is the inverse only for a unit quaternion, which a Transform's
            // rotation is expected to be.
            const Quaternionf inverse(-q.x, -q.y, -q.z, q.w);
            Vector3f l = RotateVectorByQuat(inverse, vd);
            const Vector3f own = RotateVectorByQuat(inverse, Vector3f(v.x, v.y, 0.0f));
            // Blends only along the object's own up axis, hence the turn into local space and
            // back. An animated 2 and a physical -4 at weight 0.5 give -1; at weight 1 the body
            // keeps its own fall speed.
            l.y = (1.0f - g) * l.y + g * own.y;
            const Vector3f n = RotateVectorByQuat(q, l);
            if (n.x * n.x + n.y * n.y > 0.0f)
                WakeBody(*m_Body);
            m_Body->SetLinearVelocity(b2Vec2(n.x, n.y));
        }
        // MoveRotation takes degrees, so the angle is converted back; it also sets the current
        // spin aside for later.
        MoveRotation(recordAngle * kBodyRadiansToDegrees);
    }
    WakeBody(*m_Body);
    // Marks the record as used, so that a later receiver, or a second call, does not apply the
    // same movement again.
    record.consumed = true;
}

// The callbacks cast their untyped receiver to Rigidbody2D without a check, so they may be
// registered for this type only.
void Rigidbody2DClassStartup()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnTransformChanged, &OnRigidbody2DTransformChangedMessage,
                                    TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnLayersChanged, &OnRigidbody2DLayersChangedMessage,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<Rigidbody2D>(), kOnAnimatorMoveBuiltin, &OnRigidbody2DAnimatorMoveMessage,
                                    TypeOf<RootMotionData>());
}
