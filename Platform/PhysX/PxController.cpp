// Character controllers: descriptor checks, the manager's bookkeeping and the collide-and-slide
// move (an up pass for the step, a side pass that slides along what it meets, a down pass that
// settles on the ground), all on the scene's sweeps.
#include "Platform/PhysX/PxController.h"

#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"

#include <algorithm>
#include <cmath>

namespace physx
{
namespace
{
// Slide iterations per pass: enough for a corner of two walls and the floor.
constexpr int kControllerMaxIterations = 8;
// Overlaps resolved per move before sweeping.
constexpr PxU32 kControllerMaxOverlaps = 16;

void PxControllerReport(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}

bool PxControllerPositiveFinite(PxReal value)
{
    return std::isfinite(value) && value > 0;
}

// The rotation that turns the kit capsule's X axis onto `up`.
PxQuat PxControllerCapsuleRotation(const PxVec3& up)
{
    const PxVec3 x(1, 0, 0);
    const PxReal d = x.dot(up);
    if (d > 0.99999f)
        return PxQuat();
    if (d < -0.99999f)
        return PxQuat(3.14159265f, PxVec3(0, 0, 1));
    const PxVec3 axis = x.cross(up).getNormalized();
    return PxQuat(std::acos(std::clamp(d, -1.0f, 1.0f)), axis);
}

PxExtendedVec3 PxControllerAdd(const PxExtendedVec3& p, const PxVec3& d)
{
    return {p.x + d.x, p.y + d.y, p.z + d.z};
}

// One touched shape, kept until the move ends so the hit report sees every shape once.
struct PxControllerContact
{
    PxShape* shape;
    PxController* other; // the controller owning the shape, if any
    PxVec3 position;
    PxVec3 normal;
};

// The query filter of one move: the controller's own shape never, other controllers by the
// controller filter, everything else by the host's filter (with the host's filter data).
class PxControllerMoveFilter : public PxQueryFilterCallback
{
  public:
    PxControllerMoveFilter(PxController& self, const PxControllerFilters& filters) : m_Self(self), m_Filters(filters) {}

    PxController* controllerOf(const PxRigidActor* actor) const
    {
        if (!actor)
            return nullptr;
        for (PxController* controller : m_Self.getManager()->m_Controllers)
            if (controller->getActor() == actor)
                return controller;
        return nullptr;
    }

    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& queryFlags) override
    {
        if (actor == m_Self.getActor())
            return PxQueryHitType::eNONE;
        if (PxController* other = controllerOf(actor))
        {
            if (m_Filters.mCCTFilterCallback && !m_Filters.mCCTFilterCallback->filter(m_Self, *other))
                return PxQueryHitType::eNONE;
            return PxQueryHitType::eBLOCK;
        }
        if (m_Filters.mFilterCallback && (m_Filters.mFilterFlags & PxQueryFlag::ePREFILTER))
        {
            // Only blocking hits stop the capsule; touches are ignored.
            const PxQueryHitType::Enum type = m_Filters.mFilterCallback->preFilter(data(), shape, actor, queryFlags);
            return type == PxQueryHitType::eBLOCK ? type : PxQueryHitType::eNONE;
        }
        return PxQueryHitType::eBLOCK;
    }

    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        if (controllerOf(hit.actor) || !m_Filters.mFilterCallback ||
            !(m_Filters.mFilterFlags & PxQueryFlag::ePOSTFILTER))
            return PxQueryHitType::eBLOCK;
        const PxQueryHitType::Enum type = m_Filters.mFilterCallback->postFilter(data(), hit);
        return type == PxQueryHitType::eBLOCK ? type : PxQueryHitType::eNONE;
    }

    PxFilterData data() const { return m_Filters.mFilterData ? *m_Filters.mFilterData : PxFilterData(); }

    // With a host filter its data goes to that filter alone; without one the scene's word test uses it.
    PxQueryFilterData sceneFilterData() const
    {
        PxQueryFlags flags = PxQueryFlags((m_Filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) |
                                          PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
        return PxQueryFilterData(m_Filters.mFilterCallback ? PxFilterData() : data(), flags);
    }

  private:
    PxController& m_Self;
    const PxControllerFilters& m_Filters;
};

// State of one move: the capsule, where it is, and what it touched.
class PxControllerSweeper
{
  public:
    PxControllerSweeper(PxController& controller, const PxCapsuleGeometry& capsule, const PxControllerFilters& filters)
        : m_Controller(controller), m_Scene(controller.getManager()->getScene()), m_Capsule(capsule),
          m_Rotation(PxControllerCapsuleRotation(controller.getUpDirection())), m_Filter(controller, filters),
          m_Up(controller.getUpDirection()), m_Skin(controller.getContactOffset())
    {
    }

    PxTransform pose(const PxVec3& centre) const { return PxTransform(centre, m_Rotation); }

    // Pushes the capsule out of whatever it starts inside.
    void depenetrate(PxVec3& centre)
    {
        for (int pass = 0; pass < 4; ++pass)
        {
            PxOverlapHit hits[kControllerMaxOverlaps];
            PxOverlapBuffer buffer(hits, kControllerMaxOverlaps);
            PxQueryFilterData data = m_Filter.sceneFilterData();
            data.flags |= PxQueryFlag::eNO_BLOCK;
            if (!m_Scene.overlap(m_Capsule, pose(centre), buffer, data, &m_Filter))
                return;
            bool moved = false;
            for (PxU32 i = 0; i < buffer.getNbTouches(); ++i)
            {
                PxShape* shape = buffer.getTouch(i).shape;
                PxVec3 direction;
                PxReal depth = 0;
                if (shape &&
                    PxGeometryQuery::computePenetration(direction, depth, m_Capsule, pose(centre),
                                                        shape->getGeometry().any(), shape->getGlobalPose()) &&
                    depth > 0 && direction.isFinite())
                {
                    centre += direction * (depth + m_Skin * 0.5f);
                    moved = true;
                }
            }
            if (!moved)
                return;
        }
    }

    // One sweep from centre along dir (unit) up to distance; the closest blocking hit.
    bool sweep(const PxVec3& centre, const PxVec3& dir, PxReal distance, PxSweepHit& hit)
    {
        PxSweepBuffer buffer;
        if (!m_Scene.sweep(m_Capsule, pose(centre), dir, distance, buffer, PxHitFlag::eDEFAULT,
                           m_Filter.sceneFilterData(), &m_Filter) ||
            !buffer.hasBlock)
            return false;
        hit = buffer.block;
        return true;
    }

    void remember(const PxSweepHit& hit, const PxVec3& normal)
    {
        for (const PxControllerContact& contact : m_Contacts)
            if (contact.shape == hit.shape)
                return;
        m_Contacts.push_back({hit.shape, m_Filter.controllerOf(hit.actor), hit.position, normal});
    }

    // A starting overlap gives no useful normal: resolve it and say whether anything moved.
    bool resolveStartOverlap(PxVec3& centre, const PxSweepHit& hit)
    {
        if (!hit.shape)
            return false;
        PxVec3 direction;
        PxReal depth = 0;
        if (!PxGeometryQuery::computePenetration(direction, depth, m_Capsule, pose(centre),
                                                 hit.shape->getGeometry().any(), hit.shape->getGlobalPose()) ||
            !(depth > 0) || !direction.isFinite())
            return false;
        centre += direction * (depth + m_Skin * 0.5f);
        return true;
    }

    // The slope under a contact: a short ray down just beyond the contact, away from the capsule's
    // axis, so a step's edge reads as the step's top and a slope as itself.
    PxVec3 surfaceNormal(const PxSweepHit& hit, const PxVec3& centre) const
    {
        if (!hit.shape)
            return hit.normal;
        PxVec3 outward = hit.position - centre;
        outward -= m_Up * outward.dot(m_Up);
        outward = outward.getNormalized();
        const PxReal reach = std::max(m_Capsule.radius * 0.05f, 0.01f);
        const PxVec3 origin = hit.position + outward * reach + m_Up * (reach * 4);
        PxRaycastHit ray;
        if (PxGeometryQuery::raycast(origin, -m_Up, hit.shape->getGeometry().any(), hit.shape->getGlobalPose(),
                                     reach * 8, PxHitFlag::eDEFAULT, 1, &ray) == 1 &&
            ray.distance > 0 && ray.normal.isFinite())
            return ray.normal;
        return hit.normal;
    }

    bool walkable(const PxVec3& normal) const
    {
        const PxReal slope = m_Controller.getSlopeLimit();
        const PxReal d = normal.dot(m_Up);
        return slope > 0 ? d >= slope : d > 0;
    }

    // Collide-and-slide along `motion`. Side passes treat slopes that cannot be walked as walls,
    // so sliding never climbs them; the down pass stops at the first ground. Answers whether
    // anything was hit; `ground` gets the surface under the last downward hit.
    bool slide(PxVec3& centre, PxVec3 motion, PxReal minDist, bool sidePass, bool downPass, bool& hitWall,
               PxVec3* ground = nullptr, PxVec3* groundPoint = nullptr)
    {
        bool touched = false;
        hitWall = false;
        const PxVec3 intended = motion;
        for (int iteration = 0; iteration < kControllerMaxIterations; ++iteration)
        {
            const PxReal length = motion.magnitude();
            if (length <= 0 || (iteration > 0 && length < minDist))
                break;
            const PxVec3 dir = motion / length;
            PxSweepHit hit;
            if (!sweep(centre, dir, length + m_Skin, hit))
            {
                centre += motion;
                break;
            }
            if (hit.distance <= 0)
            {
                // Started inside: push out and try again with what is left.
                if (resolveStartOverlap(centre, hit))
                    continue;
                hit.normal = -dir;
            }
            touched = true;
            PxVec3 normal = hit.normal.isFinite() && !hit.normal.isZero() ? hit.normal.getNormalized() : -dir;
            // Keep the skin between the capsule and the surface, measured along the normal.
            const PxReal facing = std::max(-dir.dot(normal), 0.1f);
            const PxReal advance = std::clamp(hit.distance - m_Skin / facing, 0.0f, length);
            centre += dir * advance;
            remember(hit, normal);
            if (downPass)
            {
                if (ground)
                    *ground = surfaceNormal(hit, centre);
                if (groundPoint)
                    *groundPoint = hit.position;
                break;
            }
            if (sidePass)
            {
                if (!walkable(normal))
                {
                    hitWall = true;
                    normal -= m_Up * normal.dot(m_Up);
                    if (normal.normalize() <= 1e-6f)
                        break;
                }
            }
            else
                break; // the up pass stops under a ceiling
            // Slide: what is left, without its part into the surface, never back against the intent.
            motion = dir * (length - advance);
            motion -= normal * std::min(motion.dot(normal), 0.0f);
            if (motion.dot(intended) <= 0)
                break;
        }
        return touched;
    }

    std::vector<PxControllerContact> m_Contacts;

  private:
    PxController& m_Controller;
    PxScene& m_Scene;
    PxCapsuleGeometry m_Capsule;
    PxQuat m_Rotation;
    PxControllerMoveFilter m_Filter;
    PxVec3 m_Up;
    PxReal m_Skin;
};
} // namespace

bool PxExtendedVec3::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

bool PxControllerDesc::isValid() const
{
    return scaleCoeff >= 0 && volumeGrowth >= 1 && density >= 0 && slopeLimit >= 0 && stepOffset >= 0 &&
           contactOffset > 0 && material != nullptr && position.isFinite() && upDirection.isNormalized() &&
           std::isfinite(slopeLimit) && std::isfinite(stepOffset) && std::isfinite(contactOffset);
}

bool PxCapsuleControllerDesc::isValid() const
{
    return mType == PxControllerShapeType::eCAPSULE && PxControllerDesc::isValid() &&
           PxControllerPositiveFinite(radius) && PxControllerPositiveFinite(height) &&
           stepOffset <= height + radius * 2;
}

PxController::PxController(PxControllerManager& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor)
    : m_Manager(&manager), m_Actor(&actor), m_Position(desc.position), m_Up(desc.upDirection.getNormalized()),
      m_SlopeLimit(desc.slopeLimit), m_ContactOffset(desc.contactOffset), m_StepOffset(desc.stepOffset),
      m_Radius(desc.radius), m_Height(desc.height), m_NonWalkableMode(desc.nonWalkableMode),
      m_Report(desc.reportCallback), m_UserData(desc.userData)
{
}

PxController::~PxController() = default;

void PxController::release()
{
    m_Manager->forget(this);
    m_Actor->release();
    PxDelete(static_cast<PxCapsuleController*>(this));
}

void PxController::syncActor()
{
    const PxTransform pose(toVec3(m_Position));
    // Bodies asleep on or against the capsule wake up, so they notice it moved or changed size.
    if (PxScene* scene = m_Actor->getScene())
    {
        PxOverlapHit hits[kControllerMaxOverlaps];
        PxOverlapBuffer buffer(hits, kControllerMaxOverlaps);
        const PxTransform old = m_Actor->getGlobalPose();
        const PxCapsuleGeometry reach(m_Radius + m_ContactOffset, m_Height * 0.5f);
        const PxTransform capsulePose(old.p, PxControllerCapsuleRotation(m_Up));
        scene->overlap(reach, capsulePose, buffer, PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK));
        for (PxU32 i = 0; i < buffer.getNbTouches(); ++i)
        {
            PxRigidDynamic* body = buffer.getTouch(i).actor ? buffer.getTouch(i).actor->is<PxRigidDynamic>() : nullptr;
            if (body && body != m_Actor && !(body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) &&
                body->isSleeping())
                body->wakeUp();
        }
    }
    m_Actor->setGlobalPose(pose, true);
    if (m_Actor->getNbShapes() > 0)
        m_Actor->m_Shapes[0]->setGeometry(PxCapsuleGeometry(m_Radius, m_Height * 0.5f));
}

bool PxController::setPosition(const PxExtendedVec3& position)
{
    if (!position.isFinite())
    {
        PxControllerReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                           "PxController::setPosition: the position is not finite");
        return false;
    }
    m_Position = position;
    syncActor();
    return true;
}

PxExtendedVec3 PxController::getFootPosition() const
{
    const PxReal offset = m_Height * 0.5f + m_Radius + m_ContactOffset;
    return PxControllerAdd(m_Position, m_Up * -offset);
}

bool PxController::setFootPosition(const PxExtendedVec3& position)
{
    const PxReal offset = m_Height * 0.5f + m_Radius + m_ContactOffset;
    return setPosition(PxControllerAdd(position, m_Up * offset));
}

void PxController::setStepOffset(PxReal offset)
{
    if (std::isfinite(offset) && offset >= 0)
        m_StepOffset = offset;
}

void PxController::setSlopeLimit(PxReal slopeLimit)
{
    if (std::isfinite(slopeLimit) && slopeLimit >= 0)
        m_SlopeLimit = slopeLimit;
}

void PxController::setContactOffset(PxReal offset)
{
    if (PxControllerPositiveFinite(offset))
        m_ContactOffset = offset;
}

bool PxCapsuleController::setRadius(PxReal radius)
{
    if (!PxControllerPositiveFinite(radius))
    {
        PxControllerReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                           "PxCapsuleController::setRadius: the radius must be positive");
        return false;
    }
    m_Radius = radius;
    syncActor();
    return true;
}

bool PxCapsuleController::setHeight(PxReal height)
{
    if (!PxControllerPositiveFinite(height))
    {
        PxControllerReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                           "PxCapsuleController::setHeight: the height must be positive");
        return false;
    }
    m_Height = height;
    syncActor();
    return true;
}

PxControllerCollisionFlags PxController::move(const PxVec3& disp, PxReal minDist, PxReal,
                                              const PxControllerFilters& filters, const PxObstacleContext*)
{
    if (!disp.isFinite())
    {
        PxControllerReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                           "PxController::move: the displacement is not finite");
        return 0;
    }
    minDist = std::isfinite(minDist) ? std::max(minDist, 0.0f) : 0.0f;

    // Positions in the sweeps are relative to the start, so far-away characters keep precision.
    const PxExtendedVec3 start = m_Position;
    PxControllerSweeper sweeper(*this, PxCapsuleGeometry(m_Radius, m_Height * 0.5f), filters);
    PxVec3 origin = toVec3(start);
    sweeper.depenetrate(origin);

    const PxReal vertical = disp.dot(m_Up);
    const PxVec3 side = disp - m_Up * vertical;
    const bool walking = side.magnitude() > minDist;

    PxControllerCollisionFlags flags = 0;
    PxVec3 centre = origin;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        flags = 0;
        centre = origin;
        // Up: the caller's rise plus the step, as far as the space above allows.
        const PxReal step = walking && attempt == 0 ? m_StepOffset : 0.0f;
        const PxReal rise = std::max(vertical, 0.0f) + step;
        bool wall = false;
        PxReal climbed = 0;
        if (rise > 0)
        {
            const PxVec3 before = centre;
            if (sweeper.slide(centre, m_Up * rise, 0, false, false, wall) && vertical > 0)
                flags |= PxControllerCollisionFlag::eCOLLISION_UP;
            climbed = std::min((centre - before).dot(m_Up), step);
        }
        // Side.
        if (walking)
        {
            sweeper.slide(centre, side, minDist, true, false, wall);
            if (wall)
                flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
        }
        // Down: give back the step and go on with the caller's fall.
        const PxReal fall = climbed + std::max(-vertical, 0.0f);
        PxVec3 ground(0), groundPoint(0);
        if (fall > 0 && sweeper.slide(centre, m_Up * -fall, 0, false, true, wall, &ground, &groundPoint))
            flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
        // The step put the capsule higher on ground too steep to walk, or on an edge higher than
        // the step offset above the foot: walk again without the step.
        const PxReal foot = origin.dot(m_Up) - (m_Height * 0.5f + m_Radius + m_ContactOffset);
        const bool tooSteep = m_SlopeLimit > 0 && ground.dot(m_Up) < m_SlopeLimit;
        const bool tooHigh = groundPoint.dot(m_Up) - foot > m_StepOffset + m_ContactOffset;
        const bool refused = climbed > 0 && (flags & PxControllerCollisionFlag::eCOLLISION_DOWN) &&
                             (centre - origin).dot(m_Up) > 1e-4f && (tooSteep || tooHigh);
        if (!refused)
            break;
    }

    m_Position = PxControllerAdd(start, centre - toVec3(start));
    syncActor();

    if (m_Report)
    {
        const PxReal length = disp.magnitude();
        const PxVec3 dir = disp.getNormalized();
        // The report may release this controller: take what it needs first.
        PxUserControllerHitReport* report = m_Report;
        const std::vector<PxControllerContact> contacts = std::move(sweeper.m_Contacts);
        for (const PxControllerContact& contact : contacts)
        {
            if (contact.other)
            {
                PxControllersHit hit;
                hit.controller = this;
                hit.other = contact.other;
                hit.worldPos = PxExtendedVec3(contact.position.x, contact.position.y, contact.position.z);
                hit.worldNormal = contact.normal;
                hit.dir = dir;
                hit.length = length;
                report->onControllerHit(hit);
            }
            else
            {
                PxControllerShapeHit hit;
                hit.controller = this;
                hit.shape = contact.shape;
                hit.actor = contact.shape->getActor();
                hit.worldPos = PxExtendedVec3(contact.position.x, contact.position.y, contact.position.z);
                hit.worldNormal = contact.normal;
                hit.dir = dir;
                hit.length = length;
                report->onShapeHit(hit);
            }
        }
    }
    return flags;
}

PxControllerManager::~PxControllerManager() = default;

void PxControllerManager::release()
{
    purgeControllers();
    PxDelete(this);
}

void PxControllerManager::purgeControllers()
{
    while (!m_Controllers.empty())
        m_Controllers.back()->release();
}

void PxControllerManager::forget(PxController* controller)
{
    m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), controller), m_Controllers.end());
}

PxController* PxControllerManager::createController(const PxControllerDesc& desc)
{
    if (desc.getType() != PxControllerShapeType::eCAPSULE || !desc.isValid())
    {
        PxControllerReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                           "PxControllerManager::createController: the descriptor is not valid");
        return nullptr;
    }
    const auto& capsuleDesc = static_cast<const PxCapsuleControllerDesc&>(desc);
    PxPhysics& physics = m_Scene->getPhysics();
    PxRigidDynamic* actor = physics.createRigidDynamic(PxTransform(toVec3(desc.position)));
    if (!actor)
        return nullptr;
    actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxShape* shape =
        actor->createShape(PxCapsuleGeometry(capsuleDesc.radius, capsuleDesc.height * 0.5f), *desc.material);
    if (!shape)
    {
        actor->release();
        return nullptr;
    }
    shape->setLocalPose(PxTransform(PxControllerCapsuleRotation(desc.upDirection.getNormalized())));
    shape->setContactOffset(desc.contactOffset);
    auto* controller = PxNew<PxCapsuleController>("PxCapsuleController", *this, capsuleDesc, *actor);
    if (!controller)
    {
        actor->release();
        return nullptr;
    }
    controller->m_ClimbingMode = capsuleDesc.climbingMode;
    m_Scene->addActor(*actor);
    m_Controllers.push_back(controller);
    return controller;
}

PxControllerManager* PxCreateControllerManager(PxScene& scene, bool)
{
    return PxNew<PxControllerManager>("PxControllerManager", scene);
}
} // namespace physx
