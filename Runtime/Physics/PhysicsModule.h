#pragma once
// The physics module's plumbing: the adapters the kit calls back into (errors, memory, tasks,
// in-memory streams), the engine-wide interface object and the hooks the layers above install.
#include "Platform/PhysX/PxFoundation.h"
#include "Platform/PhysX/PxTask.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Physics/PhysicsManagedHooks.h"

#include <cstdint>

class ModuleRegistry;

// Kit reports become engine log entries: debug and performance warnings are dropped, the rest are
// errors located at the kit's source line (debug information also as a plain log line first).
class ErrorStream final : public physx::PxErrorCallback
{
  public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Every kit block: 16-byte aligned, Physics label.
class NovodexAllocator final : public physx::PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// One engine job per kit task (run, then release); keeps no fence and never waits.
class PhysxJobDispatcher final : public physx::PxCpuDispatcher
{
  public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override; // job workers + 1
};

// A growable byte stream over engine memory: writes append (growing by 4096 bytes, or twice a
// larger write), reads consume what was written (or the caller's bytes).
class MemoryStream final : public physx::PxOutputStream, public physx::PxInputStream
{
  public:
    // Null buffer: the stream allocates `length` bytes and owns them; else it reads the caller's.
    MemoryStream(const void* buffer, uint32_t length, MemLabel label = kMemPhysics);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetWrittenSize() const { return m_WrittenSize; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

  private:
    bool m_OwnsBuffer;
    MemLabel m_Label;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WrittenSize = 0;
    uint32_t m_Capacity; // readable length of a caller's buffer
    uint8_t* m_Buffer;
    // A caller's buffer is read-only: the first write copies it into an owned one.
    bool m_WritesToCallerBuffer = false;
};

// The engine-wide physics interface (GetPhysicsModule); the mesh operations cook through
// CollisionMeshCooking.h.
class PhysicsModule final : public IPhysics
{
  public:
    void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                    QueryTriggerInteraction triggers, IOverlapCallback& callback) override;
    bool DescribeCollider(Collider& collider, ColliderDescription& out) override;
    void CollectEnabledColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                 dynamic_array<Collider*>& out) override;
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool IsRigidbodyKinematic(Rigidbody& body) override;
    void SetCapsuleHeight(Collider& capsule, float height) override;
    qv::Object* CreateManagedCollision(Collision& collision) override;
    int32_t GetColliderMaterial(Collider& collider) override;
    int32_t GetMeshColliderMesh(Collider& meshCollider) override;
    void* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                        float skinWidth) override;
    bool CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool forTarget, dynamic_array<uint8_t>& out) override;
    void ReleaseHeightField(physx::PxHeightField& heightField) override;
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc& desc) override;
    void ReleaseTriangleMesh(physx::PxTriangleMesh& mesh) override;
    void ReleaseConvexMesh(physx::PxConvexMesh& mesh) override;
    void* CreateMeshFromBakedData(bool convex, const void* buffer, uint32_t length) override;
    void FreeBlock(void* block) override;
};

// Operations of the primitive colliders that the module interface forwards to (their classes
// implement them). DescribePrimitiveCollider answers false for anything but a box, sphere or capsule.
bool DescribePrimitiveCollider(Collider& collider, ColliderDescription& out);
// Kind 0: the transform's pose, the mesh's bounds size under the world scale, the mesh.
bool DescribeMeshCollider(Collider& collider, ColliderDescription& out);
void SetCapsuleColliderHeight(Collider& capsule, float height);

// The module registry callbacks of RegisterPhysicsModule: start-up installs the interface object,
// shut-down frees it.
void RegisterPhysicsModuleCallbacks(ModuleRegistry& registry);
