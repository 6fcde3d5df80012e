#pragma once
// One panel's batch of one material as an engine mesh on a game object of its own: filled from the
// panel's lists into two dynamic meshes used in turn (the mesh drawn last frame is never rewritten
// in the frame that may still read it), drawn by the object's mesh renderer with the shared
// material, its clipped variant (the shader named by the base name and a clip suffix) and an
// optional depth-only material first. The clip rectangle reaches the clipped material before every
// render. Meshes and materials made here are not saved (hide flags 52) and die with the component.
#include "Game/UI/Widgets/WidgetGeometry.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_WIDGET_DRAW_CALL_FIELDS(F)                                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, sharedMaterial, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Mesh>, meshA, )                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Mesh>, meshB, )                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::MeshFilter>, meshFilter, )                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::MeshRenderer>, meshRenderer, )                                       \
    F(private_nonserialized, int32_t, clipMode, )                                                                      \
    F(private_nonserialized, TarvoEngine::Vector4, clipRect, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector2, clipEdge, )                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, clippedMaterial, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, depthMaterial, )                                          \
    F(private_nonserialized, qv::Ref<qv::Array<int32_t>>, triangleList, )                                              \
    F(private_nonserialized, bool, depthPrepass, )                                                                     \
    F(private_nonserialized, bool, materialsDirty, true)                                                               \
    F(private_nonserialized, bool, nextUsesMeshB, true)                                                                \
    F(private_nonserialized, int32_t, lastRefusedCount, -1)
class WidgetDrawCall final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetDrawCall, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetDrawCall, GAME_WIDGET_DRAW_CALL_FIELDS)
  public:
    // Not saved: meshes, materials and the draw-call objects the widget layer makes.
    static constexpr int32_t kMadeHideFlags = 52;
    // 16-bit indices: 65000 vertices or more are refused.
    static constexpr int32_t kMaxVertices = 64999;

    bool GetDepthPrepass() const { return depthPrepass; }
    // A change marks the materials for a rebuild before the next render.
    void SetDepthPrepass(bool value);
    qv::Ref<TarvoEngine::Transform> GetOwnTransform();
    qv::Ref<TarvoEngine::Material> GetMaterial() const { return sharedMaterial; }
    void SetMaterial(qv::Ref<TarvoEngine::Material> material) { sharedMaterial = material; }
    // Half the vertex count of the mesh filled last; 0 without it.
    int32_t GetTriangleCount();
    bool HasClipMaterial() const { return qv::IsLive(clippedMaterial.get()); }
    int32_t GetClipMode() const { return clipMode; }
    void SetClipMode(int32_t mode);
    TarvoEngine::Vector4 GetClipRect() const { return clipRect; }
    void SetClipRect(TarvoEngine::Vector4 rect) { clipRect = rect; }
    TarvoEngine::Vector2 GetClipEdge() const { return clipEdge; }
    void SetClipEdge(TarvoEngine::Vector2 edge) { clipEdge = edge; }
    // The mesh from the lists (normals and tangents may be null). Refused, with the shown mesh
    // cleared and one error a vertex count, when the lists are empty, differ in count, are not
    // whole quads, or hold more than kMaxVertices vertices.
    void Fill(qv::Ref<Vector3List> vertices, qv::Ref<Vector3List> normals, qv::Ref<Vector4List> tangents,
              qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors);
    // Engine message before the renderer draws: rebuilds dirty materials, sends the clip rectangle.
    void OnWillRenderObject();
    void OnDestroy();

    // The mesh filled last (the filter's), null before the first fill.
    qv::Ref<TarvoEngine::Mesh> GetFilledMesh() const { return nextUsesMeshB ? meshA : meshB; }
    // The meshes (tests and the panel's benchmark read them).
    qv::Ref<TarvoEngine::Mesh> GetMeshA() const { return meshA; }
    qv::Ref<TarvoEngine::Mesh> GetMeshB() const { return meshB; }
    qv::Ref<TarvoEngine::MeshRenderer> GetRenderer() const { return meshRenderer; }
    qv::Ref<TarvoEngine::Material> GetClippedMaterial() const { return clippedMaterial; }
    qv::Ref<TarvoEngine::Material> GetDepthMaterial() const { return depthMaterial; }

  private:
    void RebuildMaterials();
    void RefuseFill(int32_t count, const char* text);
};
#undef GAME_WIDGET_DRAW_CALL_FIELDS
} // namespace Game
