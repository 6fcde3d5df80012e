/*
 * Gives a collider its shape from a Mesh, either as a convex hull or as a triangle mesh.
 * GetMeshForShape picks the kit mesh: one from the mesh's shared cache with the scale put on the
 * geometry, or a private one cooked for this collider. CreateShape builds a new shape from it, and
 * UpdateShapeScale swaps it into the existing one. m_SharedKitMesh records which kind is in use
 * and so decides whether this collider must release it. m_ShapeMesh and m_ShapeSkinWidth remember
 * what was last used, so that setters can skip needless rebuilds.
 */
#include "Runtime/Physics/MeshCollider.h"

#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/CollisionMeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"

#include <algorithm>
#include <cmath>

namespace mesh_collider_detail
{
constexpr float kMinSkinWidth = 1e-20f;
constexpr float kMaxSkinWidth = 3.4028233e38f;

const char* const kConcaveTrigger = "Triggers on concave MeshColliders are not supported";
const char* const kNonConvexTrigger =
    "Non-convex MeshCollider cannot be used as a trigger in Tarvo 5.\nIf you want to use this mesh as a trigger you "
    "have to make the MeshCollider convex.";
const char* const kNonConvexDynamic =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Tarvo 5.\nIf you want to use a "
    "non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";

// Brings a width into a positive, finite range: -1 and 0 become 1e-20, 0.01 stays, and infinity
// becomes the upper limit.
float ClampSkinWidth(float width)
{
    if (!(width >= kMinSkinWidth)) // NaN too
        return kMinSkinWidth;
    return std::min(width, kMaxSkinWidth);
}

void OnDidModifyMeshMessage(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->OnMeshModified();
}

void OnDidModifyMeshDeleteMessage(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->OnMeshDeleted();
}

// The first Mesh a component refers to (a mesh filter's mesh), read through its reference walk so
// that physics needs no renderer headers.
class FirstMeshReference final : public GenerateIDFunctor
{
  public:
    // The first loaded Mesh wins; null references, other types and objects not in memory are
    // passed over. The ID goes back unchanged, so the walk reads the component's references
    // without altering them.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        if (found == 0 && instanceID != 0)
            if (Object* o = InstanceIDToObjectNoLoad(instanceID); o != nullptr && o->IsDerivedFrom<Mesh>())
                found = instanceID;
        return instanceID;
    }
    int32_t found = 0;
};

int32_t MeshFilterMeshID(GameObject& go)
{
    const TypeRecord* filterType = FindTypeByName("MeshFilter");
    Component* filter = filterType != nullptr ? go.QueryComponentByType(filterType) : nullptr;
    if (filter == nullptr)
        return 0;
    FirstMeshReference functor;
    PPtrRemapper remapper(functor, 0, false);
    filter->TransferPPtrRemapper(remapper);
    return functor.found;
}
} // namespace mesh_collider_detail

using namespace mesh_collider_detail;

MeshCollider::MeshCollider(MemLabel label) : Collider(label)
{
    m_MeshUserNode.owner = this;
}

MeshCollider::~MeshCollider()
{
    m_Warning.node.Unlink();
    m_MeshUserNode.Unlink();
}

template <typename TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Transfer(m_InflateMesh, "m_InflateMesh");
        // The two flags before this are single bytes, so the stream is padded before the float.
        // The order of these calls is the stored layout.
        transfer.Align();
        transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
}

TARVO_IMPLEMENT_TRANSFERS(MeshCollider)

void MeshCollider::UnlinkAll()
{
    m_MeshUserNode.Unlink();
    m_BodyNode.Unlink();
    m_Warning.node.Unlink();
}

void MeshCollider::ReleaseBeforeDestroy()
{
    UnlinkAll();
    Collider::ReleaseBeforeDestroy();
}

void MeshCollider::CheckConsistency()
{
    Collider::CheckConsistency();
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

void MeshCollider::OnAfterLoad(uint32_t mode)
{
    // Loading can overwrite the fields under an existing shape, so the flag is compared with the
    // geometry the shape really has.
    if (m_Shape != nullptr && m_Convex != (m_Shape->getGeometryType() == physx::PxGeometryType::eCONVEXMESH))
        SetConvex(m_Convex);
    if (m_Shape != nullptr)
    {
        SetSharedMesh(m_Mesh);
        SetSkinWidth(m_SkinWidth);
    }
    Collider::OnAfterLoad(mode);
}

void MeshCollider::ResetDefaults()
{
    Collider::ResetDefaults();
    if (GetGameObjectPtr() != nullptr && m_Mesh.GetInstanceID() == 0)
    {
        const int32_t filterMesh = MeshFilterMeshID(GetGameObject());
        if (filterMesh != 0)
        {
            m_Mesh = PPtr<Mesh>(filterMesh);
            if (IsActive())
                CreateShape(nullptr);
        }
    }
    m_Convex = false;
    m_SkinWidth = 0.01f;
    m_MeshDirty = true;
    m_InflateMesh = false;
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ErrorStringObject(kConcaveTrigger, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::SetConvex(bool convex)
{
    // The counterpart of the check in SetIsTrigger: neither setter can bring about a non-convex
    // trigger. Loaded data still can, which CreateMeshShape answers with a queued message.
    if (!convex && m_IsTrigger)
    {
        ErrorStringObject(kConcaveTrigger, GetInstanceID());
        return;
    }
    m_Convex = convex;
    if (GetGameObjectPtr() != nullptr && IsActive())
        CreateShape(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Compares with the mesh the shape was last made from, not with m_Mesh, since a load may have
    // changed m_Mesh already: with a shape made from mesh 10 and 12 loaded, SetSharedMesh(12)
    // still rebuilds.
    if (mesh.GetInstanceID() == m_ShapeMesh && !m_MeshDirty)
        return;
    m_Mesh = mesh;
    if (GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        CreateShape(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth = ClampSkinWidth(width);
    // The width matters to an inflated hull alone. Comparing after the clamp means that -1 and
    // then -2 cause no second rebuild.
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_ShapeSkinWidth && GetGameObjectPtr() != nullptr && IsActive())
        CreateShape(nullptr);
}

// Gives the mesh whose creator's reference this collider holds, or null. It reads both m_Shape and
// m_SharedKitMesh, so callers must ask before they change either.
physx::PxRefCounted* MeshCollider::OwnKitMesh() const
{
    if (m_Shape == nullptr || m_SharedKitMesh)
        return nullptr;
    return physx::PxShapeMeshOf(m_Shape->getGeometry());
}

// Returns null when no mesh can be had, leaving the current shape alone. When `shared` comes back
// false, the caller takes over the creator's reference and must release it in the end.
physx::PxRefCounted* MeshCollider::GetMeshForShape(Vector3f& scale, bool& shared)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return nullptr;
    // A non-readable mesh that gave its CPU copy away after the upload still has its vertices (and
    // may have cooked meshes prepared at load).
    uint32_t vertexCount = mesh->GetVertexCount();
    if (vertexCount == 0 && !mesh->IsReadable())
        vertexCount = mesh->GetRenderingData().vertexCount;
    bool anyTriangles = false;
    for (int s = 0; s < mesh->GetSubMeshCount(); ++s)
        anyTriangles |= mesh->GetSubMesh(s).indexCount >= 3;
    if (vertexCount == 0 || !anyTriangles)
    {
        const core::string text =
            "MeshCollider cannot use a mesh without triangles. " + MeshCollisionContextText(*mesh);
        ErrorStringObject(text.c_str(), mesh->GetInstanceID());
        return nullptr;
    }

    Transform& transform = GetOwnTransform();
    const uint32_t flags = transform.GetCombinedScaleFlags();
    Matrix3x3f m3;
    transform.GetWorldRotationAndScale(m3);
    if (m_InflateMesh)
        m_ShapeSkinWidth = m_SkinWidth;

    bool skewed = false;
    // The cached path passes on the three diagonal entries and nothing else, so a negative
    // diagonal entry or an off-diagonal one above 0.01 in size calls for a private mesh. An
    // off-diagonal of 0.005 is ignored.
    if (flags & kScaleNonUniform)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                skewed |= r == c ? m3.Get(r, c) < 0.0f : std::fabs(m3.Get(r, c)) > 0.01f;
    physx::PxRefCounted* kitMesh = nullptr;
    // An inflated hull depends on this collider's own skin width, so it cannot come from a cache
    // shared with other colliders.
    if (m_InflateMesh || skewed || mesh->GetCollisionMeshData().IsModified())
    {
        if (!mesh->IsReadable())
        {
            ErrorStringObject("This MeshCollider requires the mesh to be marked as readable in order to be usable with "
                              "the given transform.",
                              GetInstanceID());
            return nullptr;
        }
        Matrix4x4f matrix;
        matrix.SetIdentity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                matrix.Get(r, c) = m3.Get(r, c);
        kitMesh = static_cast<physx::PxRefCounted*>(
            CreateKitMeshFromMesh(*mesh, m_Convex, m_InflateMesh, matrix, static_cast<int32_t>(flags), m_SkinWidth));
        shared = false;
        // The matrix was handed to the cook; putting its scale on the geometry as well would apply
        // it twice, turning 2 into 4.
        scale = Vector3f(1, 1, 1);
    }
    else
    {
        scale = Vector3f(m3.Get(0, 0), m3.Get(1, 1), m3.Get(2, 2));
        CollisionMeshData& cache = mesh->GetCollisionMeshData();
        kitMesh = m_Convex ? static_cast<physx::PxRefCounted*>(cache.GetConvexMesh(*mesh))
                           : static_cast<physx::PxRefCounted*>(cache.GetTriangleMesh(*mesh));
        shared = true;
    }
    return kitMesh;
}

void MeshCollider::CreateShape(Rigidbody* ignoredBody)
{
    // Has to come first: it releases the old private mesh while m_SharedKitMesh still describes
    // it, and it takes this collider out of its lists.
    DestroyShape();
    // Recorded before the outcome is known, so setting the same mesh again after a failure does
    // not retry.
    m_ShapeMesh = m_Mesh.GetInstanceID();
    m_ShapeInflate = m_InflateMesh;
    Vector3f scale(1, 1, 1);
    bool shared = false;
    physx::PxRefCounted* kitMesh = GetMeshForShape(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_SharedKitMesh = shared;
    if (Mesh* mesh = m_Mesh)
        mesh->AddUser(m_MeshUserNode);
    CreateMeshShape(kitMesh, ignoredBody, scale);
    // A private mesh the kit refused (or no shape at all) is not kept.
    if (m_Shape == nullptr && !shared)
        kitMesh->release();
    m_MeshDirty = false;
}

void MeshCollider::CreateMeshShape(physx::PxRefCounted* kitMesh, Rigidbody* ignoredBody, const Vector3f& scale)
{
    m_Warning.node.Unlink();
    const physx::PxMeshScale meshScale(physics_math::ToPx(scale), physx::PxQuat(0, 0, 0, 1));
    if (m_Convex)
    {
        const physx::PxConvexMeshGeometry geometry(static_cast<physx::PxConvexMesh*>(kitMesh), meshScale);
        CreateWithGeometry(geometry, ignoredBody);
        return;
    }
    Rigidbody* body = FindAttachedRigidbody(ignoredBody);
    if (body != nullptr)
        body->AttachColliderNode(m_BodyNode);
    const char* message = nullptr;
    // A triangle mesh is allowed on a static actor or a kinematic body, and then only if it is no
    // trigger. A convex hull has left above and meets neither limit.
    if (body == nullptr || body->GetIsKinematic())
    {
        if (m_IsTrigger)
            message = kNonConvexTrigger;
        else
        {
            const physx::PxTriangleMeshGeometry geometry(static_cast<physx::PxTriangleMesh*>(kitMesh), meshScale, 0);
            CreateWithGeometry(geometry, ignoredBody);
        }
    }
    else
        message = kNonConvexDynamic;
    if (message == nullptr)
        return;
    // The node is part of the collider, so it can have one message queued at a time. The text must
    // outlive the queue entry, which the constant strings do.
    m_Warning.message = message;
    m_Warning.context = this;
    m_Warning.kind = 0;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->QueueColliderWarning(m_Warning.node);
}

void MeshCollider::UpdateShapeScale()
{
    if (m_Shape == nullptr)
        return;
    // Taken before the swap: once setGeometry has run, the shape would give the new mesh instead
    // of the one to release.
    physx::PxRefCounted* old = OwnKitMesh();
    const bool wasShared = m_SharedKitMesh;
    Vector3f scale(1, 1, 1);
    bool shared = false;
    physx::PxRefCounted* kitMesh = GetMeshForShape(scale, shared);
    if (kitMesh == nullptr)
    {
        WarningStringObject("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.",
                            GetInstanceID());
        return;
    }
    const physx::PxMeshScale meshScale(physics_math::ToPx(scale), physx::PxQuat(0, 0, 0, 1));
    physx::PxConvexMeshGeometry convex;
    physx::PxTriangleMeshGeometry triangles;
    if (m_Shape->getConvexMeshGeometry(convex))
    {
        convex.convexMesh = static_cast<physx::PxConvexMesh*>(kitMesh);
        convex.scale = meshScale;
        m_Shape->setGeometry(convex);
    }
    else if (m_Shape->getTriangleMeshGeometry(triangles))
    {
        triangles.triangleMesh = static_cast<physx::PxTriangleMesh*>(kitMesh);
        triangles.scale = meshScale;
        m_Shape->setGeometry(triangles);
    }
    // setGeometry returns nothing, so reading the mesh back shows whether the kit took it.
    if (physx::PxShapeMeshOf(m_Shape->getGeometry()) != kitMesh)
    {
        // The kit refused the geometry (and said why): the shape keeps its mesh and scale.
        if (!shared)
            kitMesh->release();
        m_SharedKitMesh = wasShared;
        return;
    }
    // Changed only once the swap is confirmed, because the flag tells DestroyShape whether there
    // is a mesh to release. After a move from private to cached, the old mesh is released here and
    // the cached one is left alone later.
    m_SharedKitMesh = shared;
    // The shape took its own reference on the new mesh and dropped the old one's.
    if (old != nullptr && old != kitMesh)
        old->release();
}

void MeshCollider::DestroyShape()
{
    UnlinkAll();
    // Fetched while m_Shape still exists; after the base call there would be no geometry to read
    // it from.
    physx::PxRefCounted* own = OwnKitMesh();
    // The kit mesh's kind is in the geometry record; the shape's own reference goes with it.
    Collider::DestroyShape();
    if (own != nullptr)
        own->release();
    m_SharedKitMesh = false;
    m_MeshDirty = false;
}

void MeshCollider::TransformChanged(uint32_t flags)
{
    Collider::TransformChanged(flags);
    // A collider left without a shape, for instance because cooking failed, gets another try at
    // each change of its transform.
    if (m_Shape == nullptr)
    {
        if (GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
            CreateShape(nullptr);
        return;
    }
    UpdateShapeAfterTransformChange(flags);
}

void MeshCollider::RegisterMessages()
{
    MessageHandler& handler = GetMessageHandler();
    // Registered by type, so one call serves all mesh colliders and the handlers can cast the
    // receiver to MeshCollider.
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMesh, &OnDidModifyMeshMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &OnDidModifyMeshDeleteMessage,
                                    nullptr);
}

int32_t GetMeshColliderMeshID(Collider& collider)
{
    if (!collider.IsDerivedFrom<MeshCollider>())
        return 0;
    return static_cast<MeshCollider&>(collider).GetSharedMesh().GetInstanceID();
}
