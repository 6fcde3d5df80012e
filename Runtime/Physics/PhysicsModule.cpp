/*
 * Starts and stops the PhysX kit, adapts it to the engine's memory, logging and job systems, and
 * implements the interface object through which other modules reach physics. InitializePhysics
 * builds the kit objects in dependency order (foundation, physics, cooking, scene) into one static
 * PhysicsSDK record, and CleanupPhysics releases them in the reverse dependency order. The scene
 * can be released and created again on its own, while the default material lasts as long as the
 * physics object. The module registry callbacks create and destroy just the interface object, so
 * its methods that need the kit check for a missing physics object or actor before using it.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Platform/PhysX/PxCooking.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshCooking.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/PhysicsSimulation.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
PhysicsSDK s_PhysicsSDK;
// The foundation is given references to this stream and to the allocator below, so both must
// outlive it; static storage ensures that.
ErrorStream s_ErrorStream;
NovodexAllocator s_NovodexAllocator;
PhysxJobDispatcher s_JobDispatcher;
// Made with the first scene and kept when a scene is released. It dies with the physics object, so
// CleanupPhysics clears the pointer.
physx::PxMaterial* s_DefaultKitMaterial = nullptr;

// Every error code but debug warnings (2) and performance warnings (128).
constexpr physx::PxU32 kPhysicsErrorMask = 0xFFFFFF7Du;
// Used for new scenes and as the answer of GetGravity when no manager is loaded, so the two agree.
constexpr float kDefaultGravityY = -9.81f;

void PhysicsLevelUnloaded()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->OnLevelUnloaded();
}

// Job entry point for a kit task. The release must come after the run, because it tells the kit
// that the task is finished and lets dependent tasks proceed. The task must not be touched
// afterwards, as the kit may reuse it.
void RunPhysxTask(void* data)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(data);
    task->run();
    task->release();
}

void PhysicsModuleStartup(ModuleRegistry&)
{
    // The block comes from the labelled allocator and the object is built in place, so
    // PhysicsModuleShutdown has to run the destructor by hand and free with the same label; a
    // plain delete would go to the wrong allocator.
    void* memory = MallocWithLabel(sizeof(PhysicsModule), 16, kMemPhysics, kAllocateOptionNone, "", __LINE__);
    SetPhysicsModule(new (memory) PhysicsModule());
}

void PhysicsModuleSecondary(ModuleRegistry&) {}

void PhysicsModuleShutdown(ModuleRegistry&)
{
    IPhysics* module = GetPhysicsModule();
    // The global pointer is cleared before destruction, so a lookup made during teardown finds
    // null rather than a half-destroyed object.
    SetPhysicsModule(nullptr);
    if (module == nullptr)
        return;
    module->~IPhysics();
    FreeWithLabel(module, kMemPhysics);
}
} // namespace

PhysicsSDK& GetPhysicsSDK()
{
    return s_PhysicsSDK;
}

// Asks the kit for the material at index 0 instead of reading the static pointer. This relies on
// CreatePhysicsScene making its material before any other. The result is null without a physics
// object or while no material exists.
physx::PxMaterial* GetDefaultKitMaterial()
{
    physx::PxPhysics* physics = s_PhysicsSDK.physics;
    if (physics == nullptr)
        return nullptr;
    physx::PxMaterial* first = nullptr;
    physics->getMaterials(&first, 1, 0);
    return first;
}

// ---------------------------------------------------------------------------------------------
// Adapters

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    // The same two codes are masked out by the foundation's error level; this check also holds for
    // reports that arrive before setErrorLevel is called.
    if (code == physx::PxErrorCode::eDEBUG_WARNING || code == physx::PxErrorCode::ePERF_WARNING)
        return;
    char text[10240];
    // Longer messages are cut to fit the buffer, prefix included, and a null message becomes an
    // empty one.
    snprintf(text, sizeof text, "[Physics.PhysX] %s", message != nullptr ? message : "");
    text[sizeof text - 1] = 0;
    if (code == physx::PxErrorCode::eDEBUG_INFO)
        LogString(text);
    LogMessage(text, 0, file != nullptr ? file : "", line, kLogModeError, 0);
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // The kit requires 16-byte aligned blocks. Its type name, file and line arguments are ignored,
    // so its allocations are told apart from others by the label alone.
    return MallocWithLabel(size, 16, kMemPhysics, kAllocateOptionNone, "", __LINE__);
}

void NovodexAllocator::deallocate(void* ptr)
{
    if (ptr != nullptr)
        FreeWithLabel(ptr, kMemPhysics);
}

// Hands the task's address to the job system without copying it. The kit keeps the task alive
// until RunPhysxTask releases it, so this can return before the task has run.
void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    // The group is recycled by the job system once done; nobody waits on this fence.
    JobFence fence;
    ScheduleJob(fence, &RunPhysxTask, &task);
    ClearJobFence(fence);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    // With four job workers this reports five, and with none it reports one, so the kit is not
    // told that there are zero workers.
    return GetJobWorkerCount() + 1;
}

// A null buffer makes an owned, growable stream with `length` bytes reserved. Otherwise the stream
// reads the caller's memory in place, so that memory must outlive the reads.
MemoryStream::MemoryStream(const void* buffer, uint32_t length, MemLabel label)
    : m_OwnsBuffer(buffer == nullptr), m_Label(label), m_Capacity(length), m_Buffer(nullptr)
{
    if (buffer == nullptr)
        m_Buffer = static_cast<uint8_t*>(MallocWithLabel(length, 16, label, kAllocateOptionNone, "", __LINE__));
    else
    {
        // Casting const away is acceptable because write() replaces this pointer with an owned
        // block before it stores anything.
        m_Buffer = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer));
        m_WritesToCallerBuffer = true;
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        FreeWithLabel(m_Buffer, m_Label);
}

physx::PxU32 MemoryStream::write(const void* source, physx::PxU32 count)
{
    if (count == 0)
        return 0;
    // A caller's buffer is never written: the first write moves to an owned copy.
    if (m_WrittenSize + static_cast<uint64_t>(count) >= m_Capacity || m_WritesToCallerBuffer)
    {
        // The block grows by at least 4096 bytes and by twice the count for larger writes. From
        // capacity 4096, a write of 10000 bytes that does not fit gives 4096 + 20000 = 24096.
        // Since the written size never exceeds the old capacity, the increment alone has room for
        // the new bytes.
        const uint64_t increment = count <= 4096 ? 4096 : 2ull * count;
        const uint64_t capacity = m_Capacity + increment;
        // Sizes are stored in 32 bits, so the sum is made in 64 bits and a larger result is
        // refused. Returning 0 here leaves the stream unchanged.
        if (capacity > 0xFFFFFFFFull)
            return 0;
        uint8_t* grown = static_cast<uint8_t*>(
            MallocWithLabel(static_cast<size_t>(capacity), 16, m_Label, kAllocateOptionNone, "", __LINE__));
        // Just the bytes already written move over, not the rest of the old block. The copy has to
        // precede the free below, which applies to owned blocks only.
        if (m_WrittenSize > 0)
            memcpy(grown, m_Buffer, m_WrittenSize);
        if (m_OwnsBuffer && m_Buffer != nullptr)
            FreeWithLabel(m_Buffer, m_Label);
        m_Buffer = grown;
        m_Capacity = static_cast<uint32_t>(capacity);
        m_OwnsBuffer = true;
        m_WritesToCallerBuffer = false;
    }
    memcpy(m_Buffer + m_WrittenSize, source, count);
    m_WrittenSize += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* destination, physx::PxU32 count)
{
    // An owned stream holds only what was written; a caller's buffer is readable to its length.
    const uint32_t end = m_OwnsBuffer ? m_WrittenSize : m_Capacity;
    // The comparison keeps the unsigned subtraction from wrapping. The position can lie past the
    // end: after reading 50 bytes of a caller's buffer, a first write of 10 bytes switches to an
    // owned block whose end is below 50.
    const uint32_t available = end > m_ReadPosition ? end - m_ReadPosition : 0;
    // A short read is not an error. With 10 bytes written and the position at 8, a request for 4
    // copies 2 and returns 2, and the next read returns 0.
    const uint32_t n = count < available ? count : available;
    if (n > 0)
        memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Kit start and end

void InitializePhysics()
{
    // Once: a second start would replace the live kit objects.
    if (s_PhysicsSDK.foundation != nullptr)
        return;
    // Serialized data that uses the first field name is read into the second. Two different names
    // lead to m_DefaultSolverVelocityIterations, so both entries are needed.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    // Installed before the kit is created, so it exists even if the start fails below.
    // CleanupPhysics owns its deletion.
    SetRaycastInterface(new PhysXRaycast());

    PhysicsSDK& sdk = s_PhysicsSDK;
    sdk.jobDispatcher = &s_JobDispatcher;
    sdk.foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, s_NovodexAllocator, s_ErrorStream);
    if (sdk.foundation == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    sdk.foundation->setErrorLevel(kPhysicsErrorMask);
    // One scale is shared by the physics object, the cooking parameters and, through
    // getTolerancesScale, the scene description. They have to match, because the kit derives its
    // tolerances from it and cooked meshes are built against it.
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    sdk.physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *sdk.foundation, scale, false, nullptr);
    if (sdk.physics == nullptr)
    {
        ErrorString("Couldn't load physics");
        // The foundation is released and cleared so that a non-null foundation keeps meaning a
        // live kit, which is what the check at the top tests.
        sdk.foundation->release();
        sdk.foundation = nullptr;
        return;
    }
    physx::PxRegisterHeightFields(*sdk.physics);
    if (!physx::PxInitExtensions(*sdk.physics))
        ErrorString("PxInitExtensions failed!");
    sdk.cooking = physx::PxCreateCooking(physx::PX_PHYSICS_VERSION, *sdk.foundation, physx::PxCookingParams(scale));
    // The first scene has adaptive force off and PCM on.
    CreatePhysicsScene(false, true);

    // The step hooks and the unload callback go in after the scene exists, and the initialised
    // flag is set last, so a start that fails earlier leaves it false.
    InstallPhysicsPlayerLoopSteps();
    GetGlobalCallbacks().objectsUnloaded.Register(&PhysicsLevelUnloaded);
    sdk.initialised = true;
}

void CleanupPhysics()
{
    PhysicsSDK& sdk = s_PhysicsSDK;
    sdk.initialised = false;
    // This part runs before the null check because the raycast interface is installed even when
    // the kit fails to start.
    delete GetRaycastInterface();
    SetRaycastInterface(nullptr);
    UninstallPhysicsPlayerLoopSteps();
    GetGlobalCallbacks().objectsUnloaded.Unregister(&PhysicsLevelUnloaded);
    // No physics object means no foundation either: InitializePhysics releases the foundation when
    // creating the physics object fails.
    if (sdk.physics == nullptr)
        return;
    // Detached first so that releasing the scene cannot report events to the manager.
    if (sdk.scene != nullptr)
        sdk.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    if (sdk.cooking != nullptr)
        sdk.cooking->release();
    sdk.cooking = nullptr;
    physx::PxCloseExtensions();
    // Releasing the physics object frees its materials, the default one included.
    s_DefaultKitMaterial = nullptr;
    // The scene, cooking object and extensions must be gone by now, and the foundation goes last
    // because the others were created from it.
    sdk.physics->release();
    sdk.physics = nullptr;
    sdk.foundation->release();
    sdk.foundation = nullptr;
}

// Replaces sdk.scene without releasing the old one, so a caller that rebuilds the scene must call
// ReleasePhysicsScene first. It does nothing without a physics object, and if creation fails
// sdk.scene is left null.
void CreatePhysicsScene(bool adaptiveForce, bool enablePCM)
{
    PhysicsSDK& sdk = s_PhysicsSDK;
    if (sdk.physics == nullptr)
        return;
    physx::PxSceneDesc desc(sdk.physics->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, kDefaultGravityY, 0);
    desc.filterShader = &SimulationFilterShader;
    desc.cpuDispatcher = sdk.jobDispatcher;
    // A plain assignment, which drops any flags the description set by default. PCM and adaptive
    // force therefore depend on the two parameters alone.
    desc.flags = physx::PxSceneFlag::eENABLE_CCD;
    if (adaptiveForce)
        desc.flags |= physx::PxSceneFlag::eADAPTIVE_FORCE;
    if (enablePCM)
        desc.flags |= physx::PxSceneFlag::eENABLE_PCM;
    sdk.scene = sdk.physics->createScene(desc);
    if (sdk.scene == nullptr)
        return;
    sdk.scene->setGravity(physx::PxVec3(0, kDefaultGravityY, 0));

    // The first material made is the one shapes without a physic material use.
    if (s_DefaultKitMaterial == nullptr)
        s_DefaultKitMaterial = sdk.physics->createMaterial(1.0f, 1.0f, 0.01f);
    else
    {
        // A rebuilt scene reuses the surviving material. Its values are set back to those it was
        // created with, so changes made during the previous scene do not carry over.
        s_DefaultKitMaterial->setStaticFriction(1.0f);
        s_DefaultKitMaterial->setDynamicFriction(1.0f);
        s_DefaultKitMaterial->setRestitution(0.01f);
    }
    // Needs the new scene, so it comes last; ReleasePhysicsScene undoes it first.
    CreateCharacterControllerManager();
}

void ReleasePhysicsScene()
{
    PhysicsSDK& sdk = s_PhysicsSDK;
    if (sdk.scene == nullptr)
        return;
    // The controllers' actors live in the scene: they and their manager go first.
    ReleaseCharacterControllers();
    sdk.scene->release();
    sdk.scene = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The interface object

void PhysicsModule::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                               int32_t layerMask, QueryTriggerInteraction triggers, IOverlapCallback& callback)
{
    ::OverlapBox(center, halfExtents, rotation, layerMask, triggers, callback);
}

// Tries the primitive shapes before the mesh description and returns false when neither accepts
// the collider.
bool PhysicsModule::DescribeCollider(Collider& collider, ColliderDescription& out)
{
    if (DescribePrimitiveCollider(collider, out))
        return true;
    return DescribeMeshCollider(collider, out);
}

// Replaces the contents of `out`. The includeInactive flag governs the search through the
// hierarchy, while includeDisabled concerns the colliders' own enabled state.
void PhysicsModule::CollectEnabledColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                            dynamic_array<Collider*>& out)
{
    dynamic_array<Component*> found(kMemTempAlloc);
    GetComponentsInChildren(gameObject, includeInactive, TypeOf<Collider>(), found);
    out.clear();
    for (Component* c : found)
        out.push_back(static_cast<Collider*>(c));
    if (includeDisabled)
        return;
    for (size_t i = 0; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        // Removal moves the last element into the gap, so order is not kept. The index stays put
        // because the moved element is still untested: for A, B, C with B disabled, C lands at
        // index 1 and is checked next. When the last element itself is removed, it is assigned to
        // itself and popped.
        out[i] = out.back();
        out.pop_back();
    }
}

void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

// Reads the live values from the kit actor, with the pose in world space.
void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& out)
{
    physx::PxRigidDynamic* actor = body.GetActor();
    if (actor == nullptr)
    {
        out = RigidbodyState{};
        // A body without an actor reports a default state, with the rotation set explicitly to
        // identity so that callers get a valid quaternion.
        out.rotation = Quaternionf(0, 0, 0, 1);
        return;
    }
    const physx::PxTransform pose = actor->getGlobalPose();
    const physx::PxVec3 v = actor->getLinearVelocity();
    const physx::PxVec3 w = actor->getAngularVelocity();
    out.position = Vector3f(pose.p.x, pose.p.y, pose.p.z);
    out.rotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
    out.velocity = Vector3f(v.x, v.y, v.z);
    out.angularVelocity = Vector3f(w.x, w.y, w.z);
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    physx::PxRigidDynamic* actor = body.GetActor();
    if (actor == nullptr)
        return Vector3f(0, 0, 0);
    const physx::PxVec3 v = actor->getLinearVelocity();
    return Vector3f(v.x, v.y, v.z);
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0, kDefaultGravityY, 0);
}

bool PhysicsModule::IsRigidbodyKinematic(Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(Collider& capsule, float height)
{
    SetCapsuleColliderHeight(capsule, height);
}

// Returns null while no factory is installed, so callers must handle a missing managed object.
qv::Object* PhysicsModule::CreateManagedCollision(Collision& collision)
{
    const ManagedCollisionFactory factory = GetManagedCollisionFactory();
    return factory != nullptr ? factory(collision) : nullptr;
}

int32_t PhysicsModule::GetColliderMaterial(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

int32_t PhysicsModule::GetMeshColliderMesh(Collider& meshCollider)
{
    return GetMeshColliderMeshID(meshCollider);
}

// The untyped result follows `convex`: the caller has to remember which kind it asked for in order
// to cast it and release it with the matching method.
void* PhysicsModule::CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                                   float skinWidth)
{
    return CreateKitMeshFromMesh(mesh, convex, inflate, matrix, scaleFlags, skinWidth);
}

bool PhysicsModule::CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool forTarget, dynamic_array<uint8_t>& out)
{
    return CookMeshToByteArray(mesh, convex, inflate, forTarget, out);
}

void PhysicsModule::ReleaseHeightField(physx::PxHeightField& heightField)
{
    heightField.release();
}

physx::PxHeightField* PhysicsModule::CreateHeightField(const physx::PxHeightFieldDesc& desc)
{
    physx::PxPhysics* physics = s_PhysicsSDK.physics;
    return physics != nullptr ? physics->createHeightField(desc) : nullptr;
}

void PhysicsModule::ReleaseTriangleMesh(physx::PxTriangleMesh& mesh)
{
    mesh.release();
}

void PhysicsModule::ReleaseConvexMesh(physx::PxConvexMesh& mesh)
{
    mesh.release();
}

// Builds a kit mesh from already cooked bytes. The `convex` flag must match how they were cooked,
// and it decides whether the result is a PxConvexMesh or a PxTriangleMesh, and so which release
// method applies. The stream reads the buffer in place and is gone on return.
void* PhysicsModule::CreateMeshFromBakedData(bool convex, const void* buffer, uint32_t length)
{
    physx::PxPhysics* physics = s_PhysicsSDK.physics;
    if (physics == nullptr)
        return nullptr;
    // Without bytes nothing can be read: no block of the (stored) length is made for nothing.
    MemoryStream stream(buffer, buffer != nullptr ? length : 0, kMemPhysics);
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

// Takes blocks obtained from the global operator new, not from the labelled allocator. No
// destructor runs, so the block must hold plain data.
void PhysicsModule::FreeBlock(void* block)
{
    if (block != nullptr)
        ::operator delete(block);
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterPhysicsModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleSecondary.Register(&PhysicsModuleSecondary);
    registry.moduleStartup.Register(&PhysicsModuleStartup);
    registry.moduleShutdown.Register(&PhysicsModuleShutdown);
}

// Registers the callbacks and the classes but does not start the kit; that is left to
// InitializePhysics.
void RegisterPhysicsModule()
{
    RegisterPhysicsModuleCallbacks(GetModuleRegistry());
    RegisterPhysicsClasses();
}

void RegisterPhysicsClasses()
{
    RegisterPhysicsManagerClass();
    RegisterPhysicMaterialClass();
    RegisterRigidbodyClass();
    RegisterColliderClass();
    RegisterBoxColliderClass();
    RegisterSphereColliderClass();
    RegisterCapsuleColliderClass();
    RegisterMeshColliderClass();
    RegisterCharacterControllerClass();
}
