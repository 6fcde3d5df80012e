#pragma once
// Character controllers: an upright capsule moved by collide-and-slide through the scene's sweeps,
// climbing steps up to the step offset and refusing slopes steeper than the slope limit. Each
// controller owns a kinematic actor in the scene with one capsule shape, so queries and bodies see
// it. Controllers are made and kept by a controller manager made for one scene.
#include "Platform/PhysX/PxFiltering.h"
#include "Platform/PhysX/PxMath.h"
#include "Platform/PhysX/PxQuery.h"

#include <vector>

namespace physx
{
class PxScene;
class PxShape;
class PxRigidActor;
class PxRigidDynamic;
class PxMaterial;
class PxController;
class PxControllerManager;

using PxExtended = double;

// A position in double precision, so characters far from the origin keep their precision.
struct PxExtendedVec3
{
    PxExtended x = 0, y = 0, z = 0;
    constexpr PxExtendedVec3() = default;
    constexpr PxExtendedVec3(PxExtended ax, PxExtended ay, PxExtended az) : x(ax), y(ay), z(az) {}
    bool isFinite() const;
};

inline PxVec3 toVec3(const PxExtendedVec3& v)
{
    return {static_cast<PxReal>(v.x), static_cast<PxReal>(v.y), static_cast<PxReal>(v.z)};
}

struct PxControllerShapeType
{
    enum Enum
    {
        eBOX,
        eCAPSULE
    };
};

struct PxControllerNonWalkableMode
{
    enum Enum
    {
        ePREVENT_CLIMBING,
        ePREVENT_CLIMBING_AND_FORCE_SLIDING
    };
};

struct PxCapsuleClimbingMode
{
    enum Enum
    {
        eEASY,
        eCONSTRAINED
    };
};

struct PxControllerCollisionFlag
{
    enum Enum : PxU8
    {
        eCOLLISION_SIDES = 1,
        eCOLLISION_UP = 2,
        eCOLLISION_DOWN = 4
    };
};
using PxControllerCollisionFlags = PxU8;

struct PxControllerHit
{
    PxController* controller = nullptr; // the controller that moved
    PxExtendedVec3 worldPos;            // contact point
    PxVec3 worldNormal;                 // surface normal at the contact, towards the controller
    PxVec3 dir;                         // unit direction of the move
    PxReal length = 0;                  // length of the move
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFFu;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

// Called during move() for every shape and controller the capsule touched.
class PxUserControllerHitReport
{
  public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

// Accepted and not used: this kit has no per-shape behaviour flags.
class PxControllerBehaviorCallback
{
  public:
    virtual ~PxControllerBehaviorCallback() = default;
};

// Whether two controllers collide with each other.
class PxControllerFilterCallback
{
  public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

// Accepted and not used: this kit has no obstacle contexts.
class PxObstacleContext;

struct PxControllerFilters
{
    const PxFilterData* mFilterData = nullptr;        // query filter data of the sweeps
    PxQueryFilterCallback* mFilterCallback = nullptr; // pre-/post-filter of the sweeps
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback = nullptr; // controller against controller
    PxControllerFilters() = default;
    PxControllerFilters(const PxFilterData* data, PxQueryFilterCallback* callback = nullptr,
                        PxControllerFilterCallback* cctCallback = nullptr)
        : mFilterData(data), mFilterCallback(callback), mCCTFilterCallback(cctCallback)
    {
    }
};

class PxControllerDesc
{
  public:
    virtual ~PxControllerDesc() = default;
    PxControllerShapeType::Enum getType() const { return mType; }
    virtual bool isValid() const;

    PxExtendedVec3 position; // centre of the capsule
    PxVec3 upDirection{0, 1, 0};
    PxReal slopeLimit = 0.707f; // cosine of the steepest walkable slope; 0 lets every slope be walked
    PxReal invisibleWallHeight = 0;
    PxReal maxJumpHeight = 0;
    PxReal contactOffset = 0.1f; // skin kept between the capsule and what it touches
    PxReal stepOffset = 0.5f;
    PxReal density = 10;
    PxReal scaleCoeff = 0.8f;
    PxReal volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    PxControllerBehaviorCallback* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    bool registerDeletionListener = true;
    void* userData = nullptr;

  protected:
    explicit PxControllerDesc(PxControllerShapeType::Enum type) : mType(type) {}
    PxControllerShapeType::Enum mType;
};

class PxCapsuleControllerDesc : public PxControllerDesc
{
  public:
    PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    void setToDefault() { *this = PxCapsuleControllerDesc(); }
    bool isValid() const override;

    PxReal radius = 0;
    PxReal height = 0; // of the cylinder between the two caps
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
};

class PxController
{
  public:
    PxControllerShapeType::Enum getType() const { return PxControllerShapeType::eCAPSULE; }
    // Removes the controller from its manager and frees it with its actor.
    void release();

    // Moves by `disp` with collide-and-slide. Moves shorter than minDist are not made. Answers what
    // the capsule touched on its sides, above and below.
    PxControllerCollisionFlags move(const PxVec3& disp, PxReal minDist, PxReal elapsedTime,
                                    const PxControllerFilters& filters, const PxObstacleContext* obstacles = nullptr);

    // Teleports without collision; a non-finite position is refused with an error.
    bool setPosition(const PxExtendedVec3& position);
    const PxExtendedVec3& getPosition() const { return m_Position; }
    // The bottom of the lower cap.
    bool setFootPosition(const PxExtendedVec3& position);
    PxExtendedVec3 getFootPosition() const;

    PxRigidDynamic* getActor() const { return m_Actor; }
    PxControllerManager* getManager() const { return m_Manager; }
    PxVec3 getUpDirection() const { return m_Up; }
    void setStepOffset(PxReal offset);
    PxReal getStepOffset() const { return m_StepOffset; }
    void setSlopeLimit(PxReal slopeLimit);
    PxReal getSlopeLimit() const { return m_SlopeLimit; }
    void setContactOffset(PxReal offset);
    PxReal getContactOffset() const { return m_ContactOffset; }
    PxControllerNonWalkableMode::Enum getNonWalkableMode() const { return m_NonWalkableMode; }
    void setUserData(void* data) { m_UserData = data; }
    void* getUserData() const { return m_UserData; }
    // Drops cached query data (the stand-in keeps none).
    void invalidateCache() {}

    // Kit-internal.
    PxController(PxControllerManager& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor);
    ~PxController();
    void syncActor();

  protected:
    PxControllerManager* m_Manager;
    PxRigidDynamic* m_Actor;
    PxExtendedVec3 m_Position;
    PxVec3 m_Up;
    PxReal m_SlopeLimit, m_ContactOffset, m_StepOffset;
    PxReal m_Radius, m_Height;
    PxControllerNonWalkableMode::Enum m_NonWalkableMode;
    PxUserControllerHitReport* m_Report;
    void* m_UserData;
};

class PxCapsuleController : public PxController
{
  public:
    // Both refuse a value that is not positive and finite (with an error).
    bool setRadius(PxReal radius);
    PxReal getRadius() const { return m_Radius; }
    bool setHeight(PxReal height);
    PxReal getHeight() const { return m_Height; }
    PxCapsuleClimbingMode::Enum getClimbingMode() const { return m_ClimbingMode; }

    // Kit-internal.
    using PxController::PxController;
    PxCapsuleClimbingMode::Enum m_ClimbingMode = PxCapsuleClimbingMode::eEASY;
};

class PxControllerManager
{
  public:
    // Releases every controller, then the manager.
    void release();
    PxScene& getScene() const { return *m_Scene; }
    PxU32 getNbControllers() const { return static_cast<PxU32>(m_Controllers.size()); }
    PxController* getController(PxU32 index) const
    {
        return index < m_Controllers.size() ? m_Controllers[index] : nullptr;
    }
    // Null (with an error) for a descriptor that is not valid.
    PxController* createController(const PxControllerDesc& desc);
    void purgeControllers();
    void invalidateCache() {}

    // Kit-internal.
    explicit PxControllerManager(PxScene& scene) : m_Scene(&scene) {}
    ~PxControllerManager();
    void forget(PxController* controller);
    std::vector<PxController*> m_Controllers;

  private:
    PxScene* m_Scene;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene, bool lockingEnabled = false);
} // namespace physx
