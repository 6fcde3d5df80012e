#pragma once
// The component that names the mesh a game object shows (class 33). It keeps the game object's
// MeshRenderer pointed at the same mesh: on load, when a component is added, on every change and
// before it goes. Main thread only.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Mesh;

class MeshFilter : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(MeshFilter, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit MeshFilter(MemLabel label) : Component(label) {}

    void OnAfterLoad(uint32_t mode) override;
    void WillDestroy() override;

    static const char* GetTypeString() { return "MeshFilter"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const;
    // Stores the mesh, re-links the renderer (always) and sends "OnMeshFilterChanged".
    void SetSharedMesh(int32_t meshInstanceID);
    // The filter's own copy of its mesh (made on first access; see Mesh::InstantiateForMeshFilter).
    Mesh* GetInstantiatedMesh();
    // Points the renderer at the filter's mesh when it differs, then "OnMeshFilterChanged".
    void OnMeshChanged();

    static void InitializeClass();

  private:
    PPtr<Mesh> m_Mesh;
};
