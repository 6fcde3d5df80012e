/*
 * Moves a character as an upright PhysX capsule controller and writes the position it reaches back
 * to the transform. The controllers belong to one shared manager, which is created on demand for
 * the physics scene and released before a rebuild. During a move PhysX reports hits into a shared
 * buffer, and Move sends them as messages only after PhysX has returned, because a receiver may
 * destroy the component. Root motion arrives as an animator message, gets gravity mixed in and
 * passes through the same Move. A null m_Controller means there is no capsule at present; sizes
 * and centre are still stored and apply when one is created.
 */
#include "Runtime/Physics/CharacterController.h"

#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxController.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace character_controller_detail
{
// Main thread only: the scene's controller manager, every live component (for the scene's
// release and rebuild), the hits of the running Move and the managed-hit maker.
physx::PxControllerManager* g_Manager = nullptr;
// Raw pointers, added by the constructor and removed in ReleaseBeforeDestroy, not in the
// destructor. ReleaseBeforeDestroy must therefore run before the memory is freed, or the scene
// rebuild would walk over a dead component.
std::vector<CharacterController*> g_Controllers;
std::vector<ControllerColliderHitRecord> g_Hits;
ManagedControllerHitFactory g_HitFactory = nullptr;

constexpr float kMinScaledSize = 1e-5f;
constexpr uint32_t kDynamicActorBits = 2;

Collider* ColliderOf(const physx::PxShape* shape)
{
    // Relies on the shape's userData holding its collider, as CreateShape sets it below; a shape
    // without one gives null.
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

bool LayersIgnored(int a, int b)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The mask keeps the index within the 32 layers, so 33 would be looked up as 1. Without a
    // physics manager no layers are ignored.
    return manager != nullptr && manager->GetIgnoreLayerCollision(a & 31, b & 31);
}

bool PairIgnored(const Collider* a, const Collider* b)
{
    return a != nullptr && b != nullptr && a->IsIgnoring(*b);
}

// Asked by PhysX when one controller might run into another; returning true lets the two collide.
// It applies the same layer and ignored-pair rules that ControllerContactFilter applies to shapes.
class ControllerFilterCallback final : public physx::PxControllerFilterCallback
{
  public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override
    {
        const auto* first = static_cast<const CharacterController*>(a.getUserData());
        const auto* second = static_cast<const CharacterController*>(b.getUserData());
        // A controller without a component has no layer to test, so it collides.
        if (first == nullptr || second == nullptr)
            return true;
        const int layerA = static_cast<int>(first->GetGameObject().GetLayer());
        const int layerB = static_cast<int>(second->GetGameObject().GetLayer());
        return !LayersIgnored(layerA, layerB) && !PairIgnored(first, second);
    }
};

// Called by PhysX in the middle of a move, so it only copies the data into g_Hits. Sending
// messages from here could release the controller that PhysX is still moving.
class ControllerHitReport final : public physx::PxUserControllerHitReport
{
  public:
    void onShapeHit(const physx::PxControllerShapeHit& hit) override { Append(hit, ColliderOf(hit.shape)); }
    void onControllerHit(const physx::PxControllersHit& hit) override
    {
        Append(hit, hit.other != nullptr ? static_cast<CharacterController*>(hit.other->getUserData()) : nullptr);
    }
    void onObstacleHit(const physx::PxControllerObstacleHit&) override {}

  private:
    static void Append(const physx::PxControllerHit& hit, Collider* collider)
    {
        auto* self =
            hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->getUserData()) : nullptr;
        // Checking for a receiver first means that a character nobody listens to records no hits
        // and sends no messages.
        if (self == nullptr || collider == nullptr || self->GetGameObjectPtr() == nullptr ||
            !self->GetGameObject().WillHandleMessage(kOnControllerColliderHit))
            return;
        ControllerColliderHitRecord record;
        record.collider = collider;
        // PhysX keeps controller positions in double precision, and the record narrows them to
        // float.
        record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                                static_cast<float>(hit.worldPos.z));
        record.normal = physics_math::FromPx(hit.worldNormal);
        record.moveDirection = physics_math::FromPx(hit.dir);
        record.moveLength = hit.length;
        g_Hits.push_back(record);
    }
};

ControllerFilterCallback g_ControllerFilter;
ControllerHitReport g_HitReport;

void OnAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    // The record is passed by pointer, so the consumed flag that ApplyRootMotion sets reaches the
    // sender.
    if (data.value.objectValue != nullptr)
        static_cast<CharacterController*>(receiver)->ApplyRootMotion(
            *static_cast<AnimatorMoveRecord*>(data.value.objectValue));
}

void CharacterControllerClassInit()
{
    CharacterController::RegisterMessages();
}
} // namespace character_controller_detail

ManagedControllerHitFactory SetManagedControllerHitFactory(ManagedControllerHitFactory factory)
{
    NoteSeamInstalled("SetManagedControllerHitFactory", factory != nullptr);
    // The former factory is returned so that a caller can put it back later.
    ManagedControllerHitFactory previous = character_controller_detail::g_HitFactory;
    character_controller_detail::g_HitFactory = factory;
    return previous;
}

ManagedControllerHitFactory GetManagedControllerHitFactory()
{
    return character_controller_detail::g_HitFactory;
}

// ---------------------------------------------------------------------------------------------
// Contact filter

physx::PxQueryHitType::Enum ControllerContactFilter::preFilter(const physx::PxFilterData& filterData,
                                                               const physx::PxShape* other, const physx::PxRigidActor*,
                                                               physx::PxHitFlags&)
{
    using physx::PxQueryHitType;
    // The controller's own shape is in the scene too, and the capsule starts inside it, so without
    // this test it would block itself.
    if (other == shape)
        return PxQueryHitType::eNONE;
    if (other == nullptr)
        return PxQueryHitType::eBLOCK;
    const physx::PxFilterData otherData = other->getQueryFilterData();
    // The low byte of word0 holds the layer on both sides. Move passes in the query filter data of
    // the character's own shape.
    if (character_controller_detail::LayersIgnored(static_cast<int>(filterData.word0 & 0xFFu),
                                                   static_cast<int>(otherData.word0 & 0xFFu)))
        return PxQueryHitType::eNONE;
    Collider* self = character_controller_detail::ColliderOf(shape);
    Collider* otherCollider = character_controller_detail::ColliderOf(other);
    if (character_controller_detail::PairIgnored(self, otherCollider))
        return PxQueryHitType::eNONE;
    // What the character carries (its own hierarchy) never stops it.
    if (self != nullptr && otherCollider != nullptr && self->GetGameObjectPtr() != nullptr &&
        otherCollider->GetGameObjectPtr() != nullptr)
    {
        Transform* own = self->GetGameObject().QueryTransform();
        Transform* theirs = otherCollider->GetGameObject().QueryTransform();
        // The test goes one way: colliders on the same object or below it are skipped, while one
        // on a parent of the character still blocks.
        if (own != nullptr && theirs != nullptr && (theirs == own || theirs->IsChildOf(own)))
            return PxQueryHitType::eNONE;
    }
    return PxQueryHitType::eBLOCK;
}

physx::PxQueryHitType::Enum ControllerContactFilter::postFilter(const physx::PxFilterData&, const physx::PxQueryHit&)
{
    // Move requests only ePREFILTER, so its queries are decided in preFilter; a hit that does come
    // here counts as blocking.
    return physx::PxQueryHitType::eBLOCK;
}

// ---------------------------------------------------------------------------------------------
// The scene's controller manager

void CreateCharacterControllerManager()
{
    physx::PxScene* scene = GetPhysicsSDK().scene;
    // Repeated calls keep the existing manager. Without a scene it stays null, and CreateShape
    // then ends without a controller.
    if (character_controller_detail::g_Manager == nullptr && scene != nullptr)
        character_controller_detail::g_Manager = physx::PxCreateControllerManager(*scene);
}

// Must run while the physics scene still exists, since releasing a controller takes its actor out
// of the scene. The components stay in g_Controllers, which is how RecreateCharacterControllers
// finds them again.
void ReleaseCharacterControllers()
{
    // The components drop their controllers first: the manager's release frees them.
    for (CharacterController* controller : character_controller_detail::g_Controllers)
        controller->DestroyShape();
    if (character_controller_detail::g_Manager != nullptr)
        character_controller_detail::g_Manager->release();
    character_controller_detail::g_Manager = nullptr;
}

void RecreateCharacterControllers()
{
    CreateCharacterControllerManager();
    // Walking a copy keeps the loop's iterators valid even if recreating a controller changes
    // g_Controllers.
    const std::vector<CharacterController*> controllers = character_controller_detail::g_Controllers;
    for (CharacterController* controller : controllers)
        controller->RecreateIfActive(nullptr);
}

physx::PxControllerManager* GetCharacterControllerManager()
{
    return character_controller_detail::g_Manager;
}

// ---------------------------------------------------------------------------------------------
// The component

CharacterController::CharacterController(MemLabel label) : Collider(label)
{
    // Inactive components are listed too; RecreateIfActive sorts them out when the scene is
    // rebuilt.
    character_controller_detail::g_Controllers.push_back(this);
}

CharacterController::~CharacterController() = default;

void CharacterController::ReleaseBeforeDestroy()
{
    // The controller list and the physics scene belong to the main thread; the destructor may run
    // on the deletion worker.
    ReleaseController();
    auto& all = character_controller_detail::g_Controllers;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    Collider::ReleaseBeforeDestroy();
}

template <typename TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    // None of the fields below refers to another object, so a pass that only remaps references
    // skips them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
        transfer.Transfer(m_StepOffset, "m_StepOffset");
        transfer.Transfer(m_SkinWidth, "m_SkinWidth");
        transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
        transfer.Transfer(m_Center, "m_Center");
        // Version 1 data is held to 45 degrees: a stored 60 is read as 45, while 30 stays 30.
        if constexpr (TransferFunction::IsReading())
            if (transfer.IsVersionSmallerOrEqual(1))
                m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
    }
}

TARVO_IMPLEMENT_TRANSFERS(CharacterController)

void CharacterController::OnAfterLoad(uint32_t mode)
{
    // CreateShape releases any controller it finds, so loading over a live component replaces the
    // capsule instead of adding a second one.
    if (GetGameObjectPtr() != nullptr && IsActive())
        CreateShape(nullptr);
    Collider::OnAfterLoad(mode);
}

void CharacterController::ResetDefaults()
{
    Collider::ResetDefaults();
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
    // The fall speed and the last move time are running state that Transfer does not store, so
    // they start again from zero.
    m_VerticalSpeed = 0;
    m_LastMoveTime = 0;
}

// Goes through the setters so that a live capsule is resized at once. The radius becomes 0.5 here,
// not the 0.3 that ResetDefaults stores.
void CharacterController::ResetWithContext()
{
    // No renderer bounds to fit: the standing default.
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    // The request is refused with an error, and the flag ends up false whatever was passed.
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    m_IsTrigger = false;
}

// Splits the full height into two caps and the cylinder between them. With radius 0.3, height 2
// and scale (2, 1, 1), r is 0.6 and the cylinder is 2 - 1.2 = 0.8. Height follows only the Y
// scale, because the capsule stays upright. The cylinder has a lower limit here but the radius
// does not, so callers that hand it to PhysX apply the limit themselves.
void CharacterController::ComputeScaledSize(float& radius, float& cylinderHeight) const
{
    Vector3f s(1, 1, 1);
    if (GetGameObjectPtr() != nullptr)
        if (Transform* transform = GetGameObject().QueryTransform())
            s = transform->GetWorldScaleLossy();
    const float hs = std::max(std::fabs(m_Height * s.y), character_controller_detail::kMinScaledSize);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    cylinderHeight = std::max(hs - 2.0f * r, character_controller_detail::kMinScaledSize);
    radius = r;
}

void CharacterController::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Controller == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    float r = 0, h = 0;
    ComputeScaledSize(r, h);
    center = GetOwnTransform().TransformPoint(m_Center);
    // Half the full height is one cap plus half the cylinder: r 0.5 and h 1 give 1.0. No rotation
    // is needed for an upright capsule, and the skin width is not included.
    extents = Vector3f(r, r + h * 0.5f, r);
}

// Runs after PhysX has rejected the descriptor, to tell the user which setting is to blame. A true
// result means that no cause was found, and CreateShape then logs its generic error.
bool CharacterController::CheckSettings(float radius, float cylinderHeight)
{
    bool ok = true;
    const int32_t id = GetInstanceID();
    if (m_SlopeLimit > 90)
    {
        ErrorStringObject("Slope Limit must be smaller than 90 degrees.", id);
        ok = false;
    }
    if (m_SlopeLimit < 0)
    {
        WarningStringObject("Slope Limit should be positive or zero, clamping to zero.", id);
        ok = false;
    }
    // Written as a negated comparison so that NaN is reported as well; the step offset test below
    // does the same.
    if (!(m_SkinWidth > 0))
    {
        ErrorStringObject("Skin Width must be positive.", id);
        ok = false;
    }
    if (!(m_StepOffset > 0))
    {
        ErrorStringObject("Step Offset must be positive.", id);
        ok = false;
    }
    // The limit is the full scaled height, caps included: radius 0.1 with a cylinder of 0.2 allows
    // a step of up to 0.4.
    if (m_StepOffset > cylinderHeight + 2 * radius)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Step Offset must be less or equal to %g + %g * 2", cylinderHeight, radius);
        ErrorStringObject(text, id);
        return false;
    }
    return ok;
}

// Fills the descriptor from the current settings, replaces any earlier controller, then ties the
// new shape to this component. The body argument is unused because the controller brings its own
// actor.
void CharacterController::CreateShape(Rigidbody*)
{
    using namespace physx;
    float radius = 0, cylinderHeight = 0;
    ComputeScaledSize(radius, cylinderHeight);
    Transform& transform = GetOwnTransform();
    const Vector3f position = transform.TransformPoint(m_Center);

    PxCapsuleControllerDesc desc;
    desc.position = PxExtendedVec3(position.x, position.y, position.z);
    desc.upDirection = PxVec3(0, 1, 0);
    // PhysX expects the cosine of the steepest walkable angle: 45 degrees gives about 0.707 and 60
    // gives 0.5. Angles above 90 have a negative cosine, which is raised to 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.14159265358979f), 0.0f);
    desc.invisibleWallHeight = 0;
    desc.maxJumpHeight = 0;
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &character_controller_detail::g_HitReport;
    desc.behaviorCallback = nullptr;
    desc.nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    desc.material = GetDefaultKitMaterial();
    // Lets the controller hear of released objects, so that its caches do not keep pointers to
    // them.
    desc.registerDeletionListener = true;
    desc.userData = this;
    desc.radius = std::max(radius, character_controller_detail::kMinScaledSize);
    // PhysX measures a capsule controller's height between the two cap centres, which is why the
    // cylinder length goes in and not m_Height.
    desc.height = cylinderHeight;
    desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;

    // The old controller goes before the new descriptor is checked, so after rejected settings the
    // component has none at all.
    ReleaseController();
    CreateCharacterControllerManager();
    PxControllerManager* manager = character_controller_detail::g_Manager;
    if (manager == nullptr)
        return;
    if (!desc.isValid())
    {
        if (CheckSettings(radius, cylinderHeight))
            ErrorStringObject("Uncaught error", GetInstanceID());
        return;
    }
    m_Controller = manager->createController(desc);
    if (m_Controller == nullptr)
        return;
    PxRigidDynamic* actor = m_Controller->getActor();
    PxShape* shape = nullptr;
    // Filtering and hit lookup both depend on the shape, so a controller that does not yield
    // exactly one is dropped again.
    if (actor == nullptr || actor->getShapes(&shape, 1) != 1 || shape == nullptr)
    {
        ReleaseController();
        return;
    }
    m_Shape = shape;
    // This link lets ColliderOf lead from a PhysX shape back to the component.
    shape->userData = this;
    // The actor-kind word of a dynamic actor, then the layer and collider words.
    shape->setSimulationFilterData(PxFilterData(0, 0, character_controller_detail::kDynamicActorBits, 0));
    // Setting the filter data above replaced all four words at once, so the calls that fill in
    // layer, messages and collision state have to come after it.
    OnLayersChanged();
    OnMessageMaskChanged(GetGameObject().GetMessageMask());
    SetCollisionsOffBit(false);
    // The filter recognises the character by this pointer; while it is null, preFilter could not
    // tell the character's own shape from an obstacle.
    m_ContactFilter.shape = shape;
}

// The shape belongs to the controller's actor and is freed with it, so all three pointers are
// cleared together. Calling this again without a controller does nothing harmful.
void CharacterController::ReleaseController()
{
    if (m_Controller != nullptr)
        m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ContactFilter.shape = nullptr;
}

void CharacterController::DestroyShape()
{
    // The base class version is not called, because the shape is the controller's to free.
    ReleaseController();
}

void CharacterController::ApplyScaledSize()
{
    if (m_Controller == nullptr)
        return;
    float radius = 0, cylinderHeight = 0;
    ComputeScaledSize(radius, cylinderHeight);
    // The cast holds because CreateShape builds controllers only from a capsule descriptor.
    auto* capsule = static_cast<physx::PxCapsuleController*>(m_Controller);
    // Neither call moves the centre or tests for overlap, so a taller capsule grows both up and
    // down and may reach into the ground.
    capsule->setRadius(std::max(radius, character_controller_detail::kMinScaledSize));
    capsule->setHeight(cylinderHeight);
}

void CharacterController::UpdateShapeScale()
{
    ApplyScaledSize();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyScaledSize();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyScaledSize();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Controller != nullptr)
        TransformChanged(1);
}

void CharacterController::TransformChanged(uint32_t flags)
{
    // Rotation does not turn the upright capsule, and the controller never moves to a body.
    if (m_Controller == nullptr)
        return;
    // Bit 8 resizes and bit 1 repositions; one call may carry both, and other bits have no effect
    // here.
    if (flags & 8u)
        ApplyScaledSize();
    if (flags & 1u)
    {
        const Vector3f p = GetOwnTransform().TransformPoint(m_Center);
        // This is a teleport: nothing on the way is tested, unlike in Move. The fall speed is
        // cleared so that an earlier fall does not carry on at the new place.
        m_Controller->setPosition(physx::PxExtendedVec3(p.x, p.y, p.z));
        m_VerticalSpeed = 0;
    }
}

// Sweeps the capsule by motion, delivers the hits, then brings the transform along. The result
// holds the PhysX flags for contact at the sides, above and below, or 0 when there is no
// controller.
uint8_t CharacterController::Move(const Vector3f& motion)
{
    using namespace physx;
    if (m_Controller == nullptr)
        return 0;
    // Geometry near the character may have changed since the last move, so PhysX has to gather it
    // afresh.
    m_Controller->invalidateCache();

    const PxFilterData filterData = m_Shape != nullptr ? m_Shape->getQueryFilterData() : PxFilterData();
    PxControllerFilters filters(&filterData, &m_ContactFilter, &character_controller_detail::g_ControllerFilter);
    // Without ePREFILTER PhysX would not call preFilter, and ignored layers, ignored pairs and
    // carried colliders would all block.
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;

    const double now = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetFixedTime() : 0.0;
    // The first move has no earlier time and passes 0, and so does a second move within the same
    // fixed step. Moves at fixed times 0.02 and 0.04 give 0.02 for the second.
    const float elapsed = m_LastMoveTime > 0 ? static_cast<float>(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;

    // Kept as an index because g_Hits may reallocate while the move appends to it.
    const size_t firstHit = character_controller_detail::g_Hits.size();
    const PxControllerCollisionFlags flags =
        m_Controller->move(physics_math::ToPx(motion), m_MinMoveDistance, elapsed, filters, nullptr);

    // Take this move's hits (a Move from inside a hit message collects its own).
    std::vector<ControllerColliderHitRecord> hits(character_controller_detail::g_Hits.begin() + firstHit,
                                                  character_controller_detail::g_Hits.end());
    // The buffer is cut back before any message goes out, so a nested Move starts from a clean end
    // and cannot disturb the local copy.
    character_controller_detail::g_Hits.resize(firstHit);
    if (!hits.empty())
    {
        const int32_t self = GetInstanceID();
        // Receivers may not destroy objects immediately while the loop runs. The former flags are
        // put back on both ways out.
        const uint32_t previous =
            SetDisallowedOperationFlags(GetDisallowedOperationFlags() | kDisallowDestroyImmediate);
        for (const ControllerColliderHitRecord& hit : hits)
        {
            // The message carries a pointer into the local hits vector, so a receiver must copy
            // whatever it wants to keep.
            MessageData data =
                MessageData::FromObject(TypeOf<ManagedObjectType>(), const_cast<ControllerColliderHitRecord*>(&hit));
            if (character_controller_detail::g_HitFactory != nullptr)
                data.managedObject = character_controller_detail::g_HitFactory(*this, hit);
            GetGameObject().SendMessage(kOnControllerColliderHit, data);
            // A receiver may have destroyed this component or its controller.
            Object* alive = InstanceIDToObjectNoLoad(self);
            // The instance ID was saved beforehand because this may already be freed. The order of
            // the test matters: m_Controller is a member and may be read only once the object is
            // known to be alive.
            if (alive == nullptr || m_Controller == nullptr)
            {
                SetDisallowedOperationFlags(previous);
                return flags;
            }
        }
        SetDisallowedOperationFlags(previous);
    }

    // Landing ends the fall, while a rising speed is kept even if the capsule touches the ground.
    if ((flags & PxControllerCollisionFlag::eCOLLISION_DOWN) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;

    // Put the transform where the controller went, without telling this collider.
    Transform& transform = GetOwnTransform();
    const PxExtendedVec3& p = m_Controller->getPosition();
    const Vector3f target(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    // The controller tracks the capsule centre, not the transform's origin. With the object at the
    // origin and m_Center (0, 1, 0), offset is (0, 1, 0), so a controller that ends at (3, 1, 0)
    // puts the transform at (3, 0, 0).
    const Vector3f offset = transform.TransformPoint(m_Center) - transform.GetPosition();
    MessageHandler& handler = GetMessageHandler();
    const uint32_t classIndex = GetTypeRecord()->GetRuntimeTypeIndex();
    const bool receiving = handler.IsMessageEnabled(classIndex, kOnTransformChanged);
    // If the message got through, TransformChanged would set the controller's position again and
    // zero m_VerticalSpeed after each move, so gravity could never build up. The switch works by
    // class, not by instance, and is therefore restored to its former state straight after the
    // move.
    handler.SetMessageEnabled(classIndex, kOnTransformChanged, false);
    transform.SetPosition(target - offset);
    handler.SetMessageEnabled(classIndex, kOnTransformChanged, receiving);
    return flags;
}

void CharacterController::ApplyRootMotion(AnimatorMoveRecord& record)
{
    if (!GetEnabled())
        return;
    const float dt = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetDeltaTime() : 0.0f;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Gravity builds up over frames: with dt 0.02 and gravity -9.81, each call adds about -0.196
    // to the speed.
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float w = std::clamp(record.gravityWeight, 0.0f, 1.0f);
    Vector3f delta = record.deltaPosition;
    // Weight 1 takes the height change from gravity alone, and weight 0 from the animation alone.
    // With dt 0.02, speed -2, weight 0.5 and delta.y 0.1, the result is -0.02 + 0.05 = 0.03.
    delta.y = dt * m_VerticalSpeed * w + delta.y * (1.0f - w);
    const int32_t self = GetInstanceID();
    Move(delta);
    // Move sends hit messages, and a receiver may have destroyed this component, so no member may
    // be touched before this check.
    if (InstanceIDToObjectNoLoad(self) == nullptr)
        return;
    GetOwnTransform().SetRotation(record.rotation);
    // Also reached without a controller: Move then returns at once, but the rotation is still
    // applied and the record still counts as handled.
    record.consumed = true;
}

void CharacterController::RegisterMessages()
{
    // Ties the animator's message to OnAnimatorMoveMessage for this class, with RootMotionData as
    // the type of its payload.
    GetMessageHandler().RegisterMessageCallback(TypeOf<CharacterController>(), kOnAnimatorMoveBuiltin,
                                                &character_controller_detail::OnAnimatorMoveMessage,
                                                TypeOf<RootMotionData>());
}

void RegisterCharacterControllerClass()
{
    // The init hook in this record is what runs RegisterMessages; without it, root motion would
    // not reach ApplyRootMotion.
    CompleteNativeClass({&TypeContainer<CharacterController>::rtti, TypeOf<Collider>(), "CharacterController", "", 143,
                         sizeof(CharacterController), &ProduceObjectOfClass<CharacterController>, false, true,
                         &character_controller_detail::CharacterControllerClassInit, nullptr, nullptr});
}
