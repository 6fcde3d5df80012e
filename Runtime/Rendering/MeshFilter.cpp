/*
 * Holds a game object's mesh reference and keeps the MeshRenderer on the same object in step with
 * it. Loading, being added to an object and SetSharedMesh all pass the mesh's instance ID to the
 * renderer first and then send a mesh-filter-changed message, so receivers find the renderer
 * already updated. Without a game object only the reference is kept. GetInstantiatedMesh swaps the
 * shared mesh for an instance through the same path.
 */
#include "Runtime/Rendering/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Rendering/MeshRenderer.h"

namespace
{
void OnFilterDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(static_cast<Component*>(receiver))->OnMeshChanged();
}

void SendMeshFilterChanged(GameObject& go)
{
    MessageData data;
    go.SendMessage(kOnMeshFilterChanged, data);
}
} // namespace

Mesh* MeshFilter::GetSharedMesh() const
{
    return m_Mesh;
}

void MeshFilter::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    OnMeshChanged();
}

// The renderer's mesh is cleared before the message goes out, so receivers no longer find the
// departing filter's mesh on it.
void MeshFilter::WillDestroy()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMeshID() != 0)
        renderer->SetSharedMesh(0);
    SendMeshFilterChanged(*go);
}

void MeshFilter::SetSharedMesh(int32_t meshInstanceID)
{
    m_Mesh = PPtr<Mesh>(meshInstanceID);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(meshInstanceID);
    SendMeshFilterChanged(*go);
}

void MeshFilter::OnMeshChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    // An equal mesh is not set again, because setting one can lose the renderer's static batch
    // range. The message is sent in either case.
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    SendMeshFilterChanged(*go);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh;
    GameObject* go = GetGameObjectPtr();
    Mesh* instance = Mesh::InstantiateForMeshFilter(shared, GetInstanceID(), go != nullptr ? go->GetName() : "");
    // A result equal to the shared mesh, or null, needs no switch and is returned as it is.
    if (instance != nullptr && instance != shared)
    {
        // The switch must not lose a static batch's sub-mesh range.
        MeshRenderer* renderer = go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
        // Read before SetSharedMesh, which may reset the range, and written back afterwards.
        const uint16_t first = renderer != nullptr ? renderer->GetTransformInfo().firstSubMesh : 0;
        const uint16_t count = renderer != nullptr ? renderer->GetTransformInfo().subMeshCount : 0;
        SetSharedMesh(instance->GetInstanceID());
        if (renderer != nullptr)
        {
            renderer->SetStaticBatchInfo(first, count);
            // Comes after the range is restored, so that the local bounds are computed with it in
            // place.
            renderer->UpdateLocalAABB();
        }
    }
    return instance;
}

template <typename TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

TARVO_IMPLEMENT_TRANSFERS(MeshFilter)
template void MeshFilter::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void MeshFilter::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void MeshFilter::Transfer<PPtrRemapper>(PPtrRemapper&);
template void MeshFilter::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void MeshFilter::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void MeshFilter::Transfer<VersionTolerantReader>(VersionTolerantReader&);

void MeshFilter::InitializeClass()
{
    // Data that stored the mesh under the old name loads into m_Mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(TypeOf<MeshFilter>(), kOnDidAddComponent, &OnFilterDidAddComponent,
                                                nullptr);
}
