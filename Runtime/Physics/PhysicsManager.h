#pragma once
// The physics settings manager (manager-table index 9) and the receiver of the kit's simulation
// events. It holds gravity, thresholds, solver counts, query options and the layer collision
// matrix, and owns the per-step bookkeeping: bodies by hierarchy depth, interpolated bodies,
// pending collider warnings, trigger and collision records and the trigger-pair maps.
#include "Platform/PhysX/PxSimulationEvents.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
// The converted-hit scratch holds RaycastHit values.
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Physics/PhysicsList.h"

#include <cstdint>
#include <map>
#include <vector>

class Collider;
class Rigidbody;
class PhysicMaterial;
struct MessageDescriptor;

struct RigidbodyInterpolationNode;
struct ColliderWarning;
struct Collision;

namespace physx
{
struct PxRaycastHit;
struct PxSweepHit;
struct PxOverlapHit;
} // namespace physx

// One kit trigger event, kept until the step's reports are sent.
struct TriggerRecord
{
    int32_t status; // 4 touch found, 16 touch lost
    Collider* trigger;
    Collider* other;
};

struct ContactRecord
{
    Collider* colliderA;
    Collider* colliderB;
    Vector3f point;
    Vector3f normal; // as the kit ordered the pair
    float separation;
};

// One reported shape pair; the argument of the collision messages.
struct Collision
{
    int32_t events = 0;        // 4 found, 8 persists, 16 lost
    bool receiverSide = false; // which side is being sent to
    Rigidbody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f impulse{0, 0, 0};
    Vector3f relativeVelocity{0, 0, 0}; // velocity of body 0 minus body 1
    std::vector<ContactRecord> contacts;
};

struct TriggerPairKey
{
    const void* triggerShape;
    const void* otherShape;
    bool operator<(const TriggerPairKey& o) const
    {
        return triggerShape != o.triggerShape ? triggerShape < o.triggerShape : otherShape < o.otherShape;
    }
    bool operator==(const TriggerPairKey& o) const
    {
        return triggerShape == o.triggerShape && otherShape == o.otherShape;
    }
};

struct TriggerPairEntry
{
    bool removed = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    TARVO_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit PhysicsManager(MemLabel label);
    ~PhysicsManager() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float offset);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    int32_t GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int32_t GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    bool GetEnablePCM() const { return m_EnablePCM; }
    PhysicMaterial* GetDefaultMaterial() const { return m_DefaultMaterialObject; }
    void ApplyDefaultMaterial();

    // Layers and pairs.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    void IgnoreCollision(Collider& collider1, Collider& collider2, bool ignore);
    const uint32_t* GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // The fixed step (player-loop hooks and what they call).
    void Simulate(float deltaTime);
    void ResetInterpolatedPoses();
    void InterpolatePoses();
    void OnLevelUnloaded();
    void SetCollidersReceiveTransformChanges(bool receive);
    bool CollidersReceiveTransformChanges() const { return m_CollidersReceiveTransformChanges; }
    // Moves a body's depth node to the head of the list for `depth` (63 and deeper share list 63).
    void SetBodyDepth(int depth, PhysicsListNode<Rigidbody>& node);
    void AddInterpolatedBody(PhysicsListNode<RigidbodyInterpolationNode>& node);
    // Queues a collider warning for the next step (a record is linked at most once).
    void QueueColliderWarning(PhysicsListNode<ColliderWarning>& node);
    // Wakes every dynamic body in the depth lists.
    void WakeAllBodies();

    // Reports.
    void ProcessReports();
    void FlushRemovedTriggerPairs();
    void PromoteTriggerPairsOfCollider(Collider& collider);
    void PromoteTriggerPairsOfBody(Rigidbody& body);
    void ForgetTriggerPairsOfBody(Rigidbody& body);
    void ForgetTriggerPairsOfCollider(Collider& collider);

    // Kit simulation events (appended during fetchResults, sent by ProcessReports).
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    static const char* GetTypeString() { return "PhysicsManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The step's bookkeeping, read-only.
    const PhysicsList<Rigidbody>& GetBodyDepthList(int depth) const { return m_BodyDepthLists[depth]; }
    const std::vector<Collision>& GetCollisionRecords() const { return m_CollisionRecords; }
    const std::vector<TriggerRecord>& GetTriggerRecords() const { return m_TriggerRecords; }
    const std::map<TriggerPairKey, TriggerPairEntry>& GetStayingTriggerPairs() const { return m_StayingTriggerPairs; }
    const std::map<TriggerPairKey, TriggerPairEntry>& GetQuietTriggerPairs() const { return m_QuietTriggerPairs; }
    bool GetEnableAdaptiveForceSetting() const { return m_EnableAdaptiveForce; }
    bool IsInterpolationEnabled() const { return m_InterpolationEnabled; }

    // Query scratch (reused by the scene queries; main thread).
    std::vector<physx::PxRaycastHit>& GetRaycastHitScratch() { return m_RaycastHits; }
    std::vector<RaycastHit>& GetConvertedHitScratch() { return m_ConvertedHits; }

  private:
    // Gravity, bounce threshold and (for the installed manager) the default material, into the scene.
    void ApplySceneSettings();
    void SendCollisionMessage(Collision& collision, const MessageDescriptor& message);

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_CollidersReceiveTransformChanges = true;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialObject = nullptr;
    std::vector<TriggerRecord> m_TriggerRecords;
    std::vector<Collision> m_CollisionRecords;
    std::vector<int32_t> m_BrokenConstraints;
    std::map<TriggerPairKey, TriggerPairEntry> m_StayingTriggerPairs;
    std::vector<TriggerPairKey> m_StayingRemovals;
    std::map<TriggerPairKey, TriggerPairEntry> m_QuietTriggerPairs;
    std::vector<TriggerPairKey> m_QuietRemovals;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    std::vector<int32_t> m_ColliderClasses;
    PhysicsList<RigidbodyInterpolationNode> m_InterpolatedBodies;
    PhysicsList<Rigidbody> m_BodyDepthLists[64];
    PhysicsList<ColliderWarning> m_ColliderWarnings;
    uint32_t m_LayerCollisionMatrix[32];
    std::vector<physx::PxRaycastHit> m_RaycastHits; // 128 entries
    std::vector<RaycastHit> m_ConvertedHits;
    bool m_InterpolationEnabled = false;
    bool m_EnablePCM;
    bool m_QueriesHitBackfaces;
};

// Null while no physics manager is loaded.
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();

// The trigger messages of one pair: to the trigger's game object (argument: the other collider), to
// the other collider's body's (or own) game object, to the other's own game object too when it is a
// trigger on a child of its body, and to the trigger's body's game object when that is another one.
void SendTriggerMessage(Collider& trigger, Collider& other, const MessageDescriptor& message);
