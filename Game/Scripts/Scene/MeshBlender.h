#pragma once
// Morphs the object's own mesh between a source shape and target shapes of the same vertex layout.
// At start each target is compared with the source once and only its differing vertices are kept
// (position and normal deltas), so a blend costs work in proportion to them. Puzzle items write
// `weights` and call ApplyWeights; the component itself re-applies when `morphValue` changes.
// Bad scene data never blends: a null target or a vertex-count mismatch, a missing filter or
// source, or empty weights leave the mesh as it is (one warning each, naming the object); the slot
// count is the least of targetSlots, targets and weights; a weight that is not a number counts as 0
// (warned about once, at start-up when the scene holds it).
#include "Managed/TarvoEngine/Mesh.h"

namespace Game
{
// One differing vertex of a target.
struct MeshBlenderBlendVertex
{
    QV_POINTER_FREE_STRUCT(MeshBlenderBlendVertex)
    int32_t index;
    TarvoEngine::Vector3 positionDelta;
    TarvoEngine::Vector3 normalDelta;
};

#define GAME_MESH_BLENDER_BLEND_SHAPE_FIELDS(F) F(public, qv::Ref<qv::Array<MeshBlenderBlendVertex>>, vertices, )
// The differing vertices of one target, in ascending vertex order.
class MeshBlenderBlendShape final : public System::Object
{
    QV_CLASS(MeshBlenderBlendShape, System::Object)
    QV_FIELDS(MeshBlenderBlendShape, GAME_MESH_BLENDER_BLEND_SHAPE_FIELDS)
};
#undef GAME_MESH_BLENDER_BLEND_SHAPE_FIELDS

using MeshArray = qv::Array<qv::Ref<TarvoEngine::Mesh>>;

#define GAME_MESH_BLENDER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Object>>>, targetSlots, )                                         \
    F(public, qv::Ref<TarvoEngine::Mesh>, sourceMesh, )                                                                \
    F(public, qv::Ref<MeshArray>, targets, )                                                                           \
    F(public, qv::Ref<qv::Array<float>>, weights, )                                                                    \
    F(public, float, morphValue, )                                                                                     \
    F(private_nonserialized, float, appliedMorphValue, )                                                               \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<MeshBlenderBlendShape>>>, blendShapes, )                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Mesh>, workingMesh, )                                                \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, baseVertices, )                                 \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, baseNormals, )                                  \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, blendedVertices, )                              \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, blendedNormals, )                               \
    F(private_nonserialized, int32_t, slotCount, )                                                                     \
    F(private_nonserialized, bool, idle, true)                                                                         \
    F(private_nonserialized, bool, noShapesReported, )                                                                 \
    F(private_nonserialized, bool, badWeightReported, )
class MeshBlender final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MeshBlender, TarvoEngine::GameBehaviour)
    QV_FIELDS(MeshBlender, GAME_MESH_BLENDER_FIELDS)
  public:
    using BlendShape = MeshBlenderBlendShape;
    using BlendVertex = MeshBlenderBlendVertex;

    // Validates, gives the filter its own copy of the source and builds the blend shapes; the
    // first weight becomes the morph value. No blend is applied yet.
    void Start();
    // A changed morphValue goes into weights[0] and is applied.
    void Update();
    // One blend shape per slot from the targets against the working mesh.
    void BuildBlendShapes();
    // The base shape plus every non-zero weight times its deltas, written into the working mesh
    // (normals summed, not renormalised) with its bounds recalculated. Allocates nothing managed.
    void ApplyWeights();

    qv::Ref<qv::Array<qv::Ref<BlendShape>>> get_BlendShapes() const { return blendShapes; }
    qv::Ref<TarvoEngine::Mesh> get_WorkingMesh() const { return workingMesh; }
    float get_AppliedMorphValue() const { return appliedMorphValue; }
    int32_t get_SlotCount() const { return slotCount; }

  private:
    void Report(const char* text);
    void ReportIndexed(const char* text, int32_t index, const char* end);
};
#undef GAME_MESH_BLENDER_FIELDS
} // namespace Game
