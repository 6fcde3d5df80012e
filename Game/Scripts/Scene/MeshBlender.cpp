/*
 * Morphs a mesh on the CPU: each target is reduced to the vertices that differ from the base, and
 * an apply adds these deltas, scaled by weight, to a fresh copy of the base. Start checks the
 * inputs, builds the arrays and clears `idle` last, so Update does nothing after a failed start.
 * Update watches `morphValue` alone, which drives weight 0; after a change to another weight
 * ApplyWeights has to be called. BuildBlendShapes measures against the working mesh, so it belongs
 * before the first apply, while that mesh still has the base shape.
 */
#include "Game/Scripts/Scene/MeshBlender.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

QV_DEFINE_NESTED_STRUCT(Game::MeshBlenderBlendVertex, Game::MeshBlender, "BlendVertex")
{
    // The vertex's place in the full mesh; it has to be stored because a shape lists only the
    // vertices that differ.
    t.Field("index", &MeshBlenderBlendVertex::index);
    t.Field("positionDelta", &MeshBlenderBlendVertex::positionDelta);
    t.Field("normalDelta", &MeshBlenderBlendVertex::normalDelta);
}
QV_DEFINE_NESTED_TYPE(Game::MeshBlenderBlendShape, Game::MeshBlender, "BlendShape") {}
QV_DEFINE_TYPE(Game::MeshBlender, "", Game::Names::kMeshBlenderClass)
{
    t.Method<&MeshBlender::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MeshBlender::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MeshBlender::BuildBlendShapes>("BuildBlendShapes");
    t.Method<&MeshBlender::ApplyWeights>("ApplyWeights");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Null counts as length 0, so the counts and loops built on this need no null test of their own.
int32_t LengthOf(const qv::Ref<System::Array>& a)
{
    return a.IsNull() ? 0 : a->Length();
}

// Blending writes into the copy, which keeps the base array intact for the next apply. Null gives
// an empty array, not null.
qv::Ref<qv::Array<Vector3>> CopyOf(const qv::Ref<qv::Array<Vector3>>& from)
{
    const int32_t n = from.IsNull() ? 0 : from->Length();
    qv::Ref<qv::Array<Vector3>> to = qv::Array<Vector3>::New(n);
    if (n > 0)
        std::memcpy(to->Data(), from->Data(), sizeof(Vector3) * size_t(n));
    return to;
}
} // namespace

void MeshBlender::Report(const char* text)
{
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(text), get_gameObject()->get_name()),
                    get_gameObject());
}

void MeshBlender::ReportIndexed(const char* text, int32_t index, const char* end)
{
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(std::string(text) + std::to_string(index) + end),
                                           get_gameObject()->get_name()),
                    get_gameObject());
}

void MeshBlender::Start()
{
    // Both hold through every early return below: Update stays off, and a direct ApplyWeights
    // reports the missing shapes instead of blending old ones.
    idle = true;
    blendShapes = nullptr;
    const int32_t targetCount = LengthOf(targets.get());
    for (int32_t i = 0; i < targetCount; ++i)
        if (!qv::IsLive((*targets)[i].get()))
        {
            ReportIndexed(Names::kMeshBlenderNullTarget, i, Names::kMeshBlenderNullTargetEnd);
            return;
        }
    qv::Ref<TarvoEngine::MeshFilter> filter = get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
    if (!qv::IsLive(filter.get()) || !qv::IsLive(sourceMesh.get()))
    {
        Report(Names::kMeshBlenderNoFilter);
        return;
    }
    // The source goes in first so that the mesh fetched next, the one rewritten by each apply,
    // starts from the source's shape.
    filter->set_sharedMesh(sourceMesh);
    workingMesh = filter->get_mesh();
    const int32_t vertexCount = sourceMesh->get_vertexCount();
    // Deltas pair vertices by index, so a target with another vertex count cannot be matched to
    // the source.
    for (int32_t i = 0; i < targetCount; ++i)
        if ((*targets)[i]->get_vertexCount() != vertexCount)
        {
            ReportIndexed(Names::kMeshBlenderVertexCount, i, Names::kMeshBlenderVertexCountEnd);
            return;
        }
    const int32_t weightCount = LengthOf(weights.get());
    if (weightCount == 0)
    {
        Report(Names::kMeshBlenderNoWeights);
        return;
    }
    const int32_t slots = LengthOf(targetSlots.get());
    // A slot takes part only if all three arrays reach it: 4 slots, 3 targets and 5 weights blend
    // the first 3. A mismatch is reported but does not stop the start.
    slotCount = std::min({slots, targetCount, weightCount});
    if (slots != targetCount || slots != weightCount)
        Report(Names::kMeshBlenderSlotCounts);
    // The base and the working arrays live as long as the component: an apply allocates nothing.
    baseVertices = sourceMesh->get_vertices();
    baseNormals = sourceMesh->get_normals();
    blendedVertices = CopyOf(baseVertices);
    blendedNormals = CopyOf(baseNormals);
    BuildBlendShapes();
    // Only reports, and leaves the weight as it is; ApplyWeights counts it as 0 and shares the
    // flag, so the warning is not repeated there.
    for (int32_t i = 0; i < weightCount && !badWeightReported; ++i)
        if (!std::isfinite((*weights)[i]))
        {
            Report(Names::kMeshBlenderBadWeight);
            badWeightReported = true;
        }
    // Weight 0 exists, since an empty array has returned above. With both values equal the first
    // Update sees no change, so the mesh keeps the source shape until `morphValue` changes or
    // ApplyWeights is called.
    morphValue = appliedMorphValue = (*weights)[0];
    idle = false;
}

void MeshBlender::Update()
{
    if (idle || weights.IsNull() || weights->Length() == 0)
        return;
    // Compared as bits: a NaN morph value is taken once (and counts as 0), not every frame.
    if (std::memcmp(&morphValue, &appliedMorphValue, sizeof(float)) == 0)
        return;
    (*weights)[0] = appliedMorphValue = morphValue;
    ApplyWeights();
}

void MeshBlender::BuildBlendShapes()
{
    const int32_t slots = std::min(slotCount, LengthOf(targets.get()));
    blendShapes = qv::Array<qv::Ref<BlendShape>>::New(slots);
    qv::Ref<qv::Array<Vector3>> working = workingMesh->get_vertices();
    qv::Ref<qv::Array<Vector3>> workingNormals = workingMesh->get_normals();
    const int32_t n = working->Length();
    // Normal deltas need one normal per vertex in both meshes. Otherwise they are stored as zero
    // and only the positions morph.
    const bool haveNormals = workingNormals->Length() == n;
    for (int32_t i = 0; i < slots; ++i)
    {
        qv::Ref<qv::Array<Vector3>> to = (*targets)[i]->get_vertices();
        qv::Ref<qv::Array<Vector3>> toNormals = (*targets)[i]->get_normals();
        const int32_t count = std::min(n, to->Length());
        const bool normals = haveNormals && toNormals->Length() == to->Length();
        // The first pass counts so that the array gets its exact size. The second has to use the
        // same test, or the writes through `out` would overrun the array or leave entries
        // unfilled.
        int32_t differing = 0;
        for (int32_t v = 0; v < count; ++v)
            if (!(to->Data()[v] == working->Data()[v]))
                ++differing;
        qv::Ref<BlendShape> shape = qv::New<BlendShape>();
        shape->vertices = qv::Array<BlendVertex>::New(differing);
        BlendVertex* out = shape->vertices->Data();
        for (int32_t v = 0; v < count; ++v)
            if (!(to->Data()[v] == working->Data()[v]))
                *out++ = BlendVertex{v, to->Data()[v] - working->Data()[v],
                                     normals ? toNormals->Data()[v] - workingNormals->Data()[v] : Vector3{}};
        (*blendShapes)[i] = shape;
    }
}

void MeshBlender::ApplyWeights()
{
    if (blendShapes.IsNull() || !qv::IsLive(workingMesh.get()) || blendedVertices.IsNull())
    {
        if (!noShapesReported)
            Report(Names::kMeshBlenderNoShapes);
        noShapesReported = true;
        return;
    }
    const int32_t n = blendedVertices->Length();
    const int32_t nn = blendedNormals->Length();
    Vector3* positions = blendedVertices->Data();
    Vector3* normals = blendedNormals->Data();
    // Starting from the base makes the weights absolute: applying 0.5 twice gives half the morph,
    // not all of it.
    std::memcpy(positions, baseVertices->Data(), sizeof(Vector3) * size_t(n));
    if (nn > 0)
        std::memcpy(normals, baseNormals->Data(), sizeof(Vector3) * size_t(nn));
    // Taken from the current lengths, so a weights array shortened after Start is not read past
    // its end.
    const int32_t slots = std::min({slotCount, blendShapes->Length(), LengthOf(weights.get())});
    for (int32_t i = 0; i < slots; ++i)
    {
        float w = (*weights)[i];
        if (!std::isfinite(w))
        {
            if (!badWeightReported)
                Report(Names::kMeshBlenderBadWeight);
            badWeightReported = true;
            w = 0.0f;
        }
        // A weight this close to 0 would not move anything noticeably, so the walk over the deltas
        // is saved.
        if (TarvoEngine::Mathf::Approximately(w, 0.0f))
            continue;
        const qv::Ref<BlendShape>& shape = (*blendShapes)[i];
        if (shape.IsNull() || shape->vertices.IsNull())
            continue;
        const BlendVertex* v = shape->vertices->Data();
        const BlendVertex* end = v + shape->vertices->Length();
        for (; v != end; ++v)
        {
            // Indices come from the working mesh while these arrays are sized from the source
            // mesh, hence the bounds test here and the one for normals below.
            if (v->index >= n)
                continue;
            // A base x of 1 and a target x of 3 store a delta of 2, and weight 0.25 gives 1.5.
            // Later slots add to that result, so targets sum up. Weights are not clamped: 1.5 goes
            // beyond the target and a negative one moves away from it.
            positions[v->index] = positions[v->index] + v->positionDelta * w;
            if (v->index < nn)
                normals[v->index] = normals[v->index] + v->normalDelta * w;
        }
    }
    workingMesh->set_vertices(blendedVertices);
    if (nn > 0)
        workingMesh->set_normals(blendedNormals);
    // The bounds have to follow the moved vertices, or culling could drop a mesh that has grown
    // out of its old box.
    workingMesh->RecalculateBounds();
}
} // namespace Game
