/*
 * Holds the global physics settings and carries them into the kit's scene and default material.
 * Stored settings arrive through Transfer, and OnAfterLoad then pushes gravity, bounce threshold
 * and default material with ApplySceneSettings; SetGravity and IgnoreLayerCollision update the
 * scene directly. The layer matrix has one 32-bit row per layer, where a set bit means the two
 * layers collide, and each pair is stored in both rows. The kit may be absent, so code that
 * touches it checks first.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxQuery.h"
#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <vector>

namespace
{
// Layers are bit positions in a 32-bit matrix row, which makes 31 the highest.
constexpr int kMaxLayer = 31;
constexpr size_t kQueryScratchSize = 128;
// Actor and shape arrays of fewer entries live on the stack.
constexpr uint32_t kStackArrayLimit = 250;

// The kit accepts iteration counts from 1 to 255, so 0 becomes 1 and 300 becomes 255.
int32_t ClampSolverIterations(int32_t count)
{
    return count <= 0 ? 1 : count > 255 ? 255 : count;
}

// A small buffer on the stack, or temporary memory past the limit.
template <typename T> class PhysicsScratchArray
{
  public:
    // 249 entries still fit the inline buffer; 250 already go to temporary memory. That memory is
    // raw, so T must be a plain type such as a pointer.
    explicit PhysicsScratchArray(uint32_t count)
        : m_Data(count < kStackArrayLimit ? m_Inline : static_cast<T*>(TARVO_MALLOC(kMemTempAlloc, sizeof(T) * count)))
    {
    }
    ~PhysicsScratchArray()
    {
        if (m_Data != m_Inline)
            TARVO_FREE(kMemTempAlloc, m_Data);
    }
    // A copy would point into the other object's inline buffer, or free the same block twice.
    PhysicsScratchArray(const PhysicsScratchArray&) = delete;
    PhysicsScratchArray& operator=(const PhysicsScratchArray&) = delete;
    T* Data() { return m_Data; }

  private:
    T m_Inline[kStackArrayLimit];
    T* m_Data;
};

Object* ProducePhysicsManager(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(PhysicsManager), alignof(PhysicsManager), label)) PhysicsManager(label);
}
} // namespace

// Null when the manager slot is empty or holds an object of another class.
PhysicsManager* GetPhysicsManagerPtr()
{
    Object* manager = GetManagerByIndex(kPhysicsManager);
    return manager != nullptr && manager->IsDerivedFrom<PhysicsManager>() ? static_cast<PhysicsManager*>(manager)
                                                                          : nullptr;
}

// For callers that know the manager exists; others must use GetPhysicsManagerPtr and test for
// null.
PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

// The defaults here are repeated in ResetDefaults, and the two sets must be changed together.
// Without the kit the constructor stops after the plain settings and buffers, leaving the
// material, event callback, collider class list and interpolation flag unset.
PhysicsManager::PhysicsManager(MemLabel label)
    : GlobalGameManager(label), m_Gravity(0, -9.81f, 0), m_SleepThreshold(0.005f), m_DefaultContactOffset(0.01f),
      m_BounceThreshold(2.0f), m_QueriesHitTriggers(true), m_EnableAdaptiveForce(false), m_DefaultSolverIterations(6),
      m_DefaultSolverVelocityIterations(1), m_EnablePCM(true), m_QueriesHitBackfaces(false)
{
    // All bits set: every layer collides with every other.
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFFu;
    // The raw hit buffer gets real elements, while the converted list only gets capacity and
    // starts empty.
    m_RaycastHits.resize(kQueryScratchSize);
    m_ConvertedHits.reserve(kQueryScratchSize);
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr)
        return;
    ApplyDefaultMaterial();
    if (sdk.scene != nullptr)
    {
        sdk.scene->setSimulationEventCallback(nullptr);
        sdk.scene->setSimulationEventCallback(this);
    }
    std::vector<const TypeRecord*> colliderTypes;
    FindAllDerivedTypes(TypeOf<Collider>(), colliderTypes, 1);
    for (const TypeRecord* type : colliderTypes)
        m_ColliderClasses.push_back(static_cast<int32_t>(type->runtimeTypeIndex));
    m_InterpolationEnabled = true;
}

PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::ReleaseBeforeDestroy()
{
    // The lists are intrusive, with nodes living in the bodies and colliders, so they are unlinked
    // before the list heads go away with the manager.
    m_InterpolatedBodies.Clear();
    for (PhysicsList<Rigidbody>& list : m_BodyDepthLists)
        list.Clear();
    m_ColliderWarnings.Clear();
    PhysicsSDK& sdk = GetPhysicsSDK();
    // Clears the callback only if it is still this manager, so one installed since by another
    // object stays in place.
    if (sdk.scene != nullptr && sdk.scene->getSimulationEventCallback() == this)
        sdk.scene->setSimulationEventCallback(nullptr);
    GlobalGameManager::ReleaseBeforeDestroy();
}

void PhysicsManager::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    // The scene can only take the settings once Transfer has filled the fields.
    ApplySceneSettings();
}

void PhysicsManager::ApplySceneSettings()
{
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr || sdk.scene == nullptr)
        return;
    sdk.scene->setGravity(physx::PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    sdk.scene->setBounceThresholdVelocity(m_BounceThreshold);
    // The default kit material is shared, so a manager object that is not the registered one must
    // not overwrite it here.
    if (GetManagerByIndex(kPhysicsManager) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::ResetDefaults()
{
    GlobalGameManager::ResetDefaults();
    // Without the kit only the base class is reset.
    if (!IsPhysicsAvailable())
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_BounceThreshold = 2.0f;
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFFu;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_EnablePCM = true;
    m_QueriesHitBackfaces = false;
    // The reference is cleared first, so that ApplyDefaultMaterial finds no material and writes
    // the built-in values.
    m_DefaultMaterial = PPtr<PhysicMaterial>();
    ApplyDefaultMaterial();
    // Forgets the recorded trigger pairs together with the removals still waiting to be applied to
    // them.
    m_StayingTriggerPairs.clear();
    m_StayingRemovals.clear();
    m_QuietTriggerPairs.clear();
    m_QuietRemovals.clear();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Setting the same gravity again must not wake every sleeping body.
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    m_Gravity = gravity;
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr || sdk.scene == nullptr)
        return;
    sdk.scene->setGravity(physx::PxVec3(gravity.x, gravity.y, gravity.z));
    // The kit does not move sleeping bodies, so they would hang under the old gravity until
    // something else woke them.
    WakeAllBodies();
}

void PhysicsManager::WakeAllBodies()
{
    for (PhysicsList<Rigidbody>& list : m_BodyDepthLists)
        list.ForEach(
            [](Rigidbody& body)
            {
                // A body may be listed without having a kit actor.
                if (physx::PxRigidDynamic* actor = body.GetActor())
                    actor->wakeUp();
            });
}

// Transfer also stores loaded values through this method, so a bad stored offset is reported and
// the current one stays.
void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (!IsPhysicsAvailable())
        return;
    // Written as a negated test so that NaN is refused too.
    if (!(offset > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

// Looks the default material up again and copies its values into the shared default kit material.
// With no material set, the fallback values equal a new PhysicMaterial's friction and bounciness.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_DefaultMaterialObject = m_DefaultMaterial.Dereference();
    physx::PxMaterial* kitMaterial = GetDefaultKitMaterial();
    if (kitMaterial == nullptr)
        return;
    if (m_DefaultMaterialObject != nullptr)
        m_DefaultMaterialObject->ApplyTo(kitMaterial);
    else
    {
        kitMaterial->setDynamicFriction(0.6f);
        kitMaterial->setStaticFriction(0.6f);
        kitMaterial->setRestitution(0.0f);
    }
}

// A cleared bit means ignored. A bad layer number logs an error and returns false, the same answer
// as for layers that collide.
bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    // The check also guards the row index and the shift, as shifting a 32-bit value by 32 or more
    // is undefined.
    if (layer1 < 0 || layer1 > kMaxLayer || layer2 < 0 || layer2 > kMaxLayer)
    {
        ErrorFormat("layer numbers must be between 0 and %d", kMaxLayer);
        return false;
    }
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 > kMaxLayer || layer2 < 0 || layer2 > kMaxLayer)
    {
        ErrorFormat("layer numbers must be between 0 and %d", kMaxLayer);
        return;
    }
    // Reading one row is enough because both rows of a pair are written together.
    const bool ignored = (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
    // Nothing changed, so the walk over all dynamic actors below is spared.
    if (ignored == ignore)
        return;
    if (ignore)
    {
        // Ignoring layers 3 and 8 clears bit 8 in row 3 (0xFFFFFEFF from a full row) and bit 3 in
        // row 8 (0xFFFFFFF7).
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }

    // Writing a shape's filter data back makes the kit filter its pairs again.
    physx::PxScene* scene = GetPhysicsSDK().scene;
    // The matrix is already updated at this point, so the setting holds even without a scene.
    if (!IsPhysicsAvailable() || scene == nullptr)
        return;
    // A colliding pair has at least one dynamic actor, so refiltering the dynamic side reaches the
    // pairs concerned and static actors can be skipped.
    const physx::PxU32 actorCount = scene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
    PhysicsScratchArray<physx::PxActor*> actors(actorCount);
    scene->getActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors.Data(), actorCount, 0);
    for (physx::PxU32 a = 0; a < actorCount; ++a)
    {
        // The cast cannot give null, since only rigid dynamic actors were asked for.
        physx::PxRigidActor* actor = actors.Data()[a]->is<physx::PxRigidActor>();
        const physx::PxU32 shapeCount = actor->getNbShapes();
        PhysicsScratchArray<physx::PxShape*> shapes(shapeCount);
        actor->getShapes(shapes.Data(), shapeCount, 0);
        for (physx::PxU32 s = 0; s < shapeCount; ++s)
        {
            physx::PxShape* shape = shapes.Data()[s];
            const physx::PxFilterData data = shape->getSimulationFilterData();
            // The low byte of word0 carries the shape's layer; shapes on other layers are left
            // alone to avoid needless refiltering.
            const int layer = static_cast<int>(data.word0 & 0xFF);
            if (layer == layer1 || layer == layer2)
                shape->setSimulationFilterData(data);
        }
    }
}

void PhysicsManager::IgnoreCollision(Collider& collider1, Collider& collider2, bool ignore)
{
    // Asking one collider suffices as long as pairs are changed through this method, which updates
    // both lists.
    if (collider1.IsIgnoring(collider2) == ignore)
        return;
    collider1.SetIgnoreCollision(collider2, ignore);
    collider2.SetIgnoreCollision(collider1, ignore);
}

template <typename TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // The default material is the only object reference here, so a remapping pass visits nothing
    // else.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        return;
    }
    else
    {
        const bool reading = TransferFunction::IsReading();
        const bool kit = IsPhysicsAvailable();
        transfer.Transfer(m_Gravity, "m_Gravity");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");

        // Goes through a local so that the field is still consumed from the stream when there is
        // no kit, while the member keeps its value.
        float sleepThreshold = m_SleepThreshold;
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        if (reading && kit)
            m_SleepThreshold = sleepThreshold;

        float contactOffset = m_DefaultContactOffset;
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        // Goes through the setter for its range check.
        if (reading)
            SetDefaultContactOffset(contactOffset);

        int32_t solverIterations = m_DefaultSolverIterations;
        transfer.Transfer(solverIterations, "m_DefaultSolverIterations");
        int32_t velocityIterations = m_DefaultSolverVelocityIterations;
        transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
        // Stored counts are clamped on the way in: 0 becomes 1 and 1000 becomes 255.
        if (reading && kit)
        {
            m_DefaultSolverIterations = ClampSolverIterations(solverIterations);
            m_DefaultSolverVelocityIterations = ClampSolverIterations(velocityIterations);
        }

        transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
        // Version 1 data stores this flag under another name.
        if (transfer.IsOldVersion(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
        transfer.Transfer(m_EnablePCM, "m_EnablePCM");
        // Pads after the run of bools so that the matrix starts on an aligned position.
        transfer.Align();

        // Every reader of the matrix assumes 32 rows: stored data of another length is refused.
        std::vector<uint32_t> matrix(m_LayerCollisionMatrix, m_LayerCollisionMatrix + 32);
        // The vector takes whatever length the data has, so a wrong count can be detected before
        // the fixed array is touched.
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        if (reading)
        {
            if (matrix.size() == 32)
                std::copy(matrix.begin(), matrix.end(), m_LayerCollisionMatrix);
            else
                ErrorFormat("The stored layer collision matrix has %zu entries instead of 32; the default matrix is "
                            "used.",
                            matrix.size());
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(PhysicsManager)

void RegisterPhysicsManagerClass()
{
    // Physics start-up and shutdown hang on this class record: InitializePhysics sits in the class
    // callback slot and CleanupPhysics in the last one.
    CompleteNativeClass({&TypeContainer<PhysicsManager>::rtti, TypeOf<GlobalGameManager>(), "PhysicsManager", "", 55,
                         sizeof(PhysicsManager), &ProducePhysicsManager, false, false, &InitializePhysics, nullptr,
                         &CleanupPhysics});
}
