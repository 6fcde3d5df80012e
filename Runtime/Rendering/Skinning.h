#pragma once
// Skinning of skinned mesh renderers: the per-operation record (SkinMeshInfo), its preparation on
// the main thread, the deformation as a device geometry job that writes straight into the
// renderer's vertex buffer, and the player-loop step that skins every renderer that will be drawn
// (visible, or updated when off screen). A renderer's pending job is released before its node is
// drawn and before its next skin.
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/MeshData/MeshSkinning.h"

#include <cstdint>

class Matrix4x4f;
class SharedMeshData;
class SkinnedMeshRenderer;
struct TransformHierarchy;

// One skin operation: one block holding the header, the skin matrices (64-byte aligned) and the
// active blend weights. The device fills `output` before the job runs; the job writes the
// deformation through it and drops its reference.
struct SkinMeshInfo
{
    GeometryJobOutput output; // first: geometry jobs receive a pointer to it
    SkinDeformation deformation;
    SharedMeshData* sourceData; // one reference while the record lives
    Matrix4x4f* matrices;
    float* weights;
    uint32_t outputBytes;
    int32_t refCount;
};

// Null without a mesh, sub-meshes or CPU vertices, for bone indices past the bind poses ("Bone
// influences do not match bones.") and when no matrix could be computed. Clears the renderer's
// needs-skinning flag and makes sure its output buffer fits.
SkinMeshInfo* PrepareSkin(SkinnedMeshRenderer& renderer);
void ReleaseSkinMeshInfo(SkinMeshInfo* info);
// The geometry job body: the deformation into the mapped range (nothing when none was mapped or
// it is smaller than the deformation), then the record's release.
void DeformSkinnedMeshJob(void* output);
// Number of active blend shapes: the last weight above the inactive threshold, plus one.
int CountActiveBlendShapes(const float* weights, int count);

// Schedules the records' jobs at once; each renderer keeps its job's handle.
void ScheduleSkinJobs(SkinnedMeshRenderer* const* renderers, SkinMeshInfo* const* infos, int count);
// The player-loop step (renders only, on a valid device).
void SkinAllRenderers();
void InstallSkinningPlayerLoopStep();
void UninstallSkinningPlayerLoopStep();

// Render matrix and transform type of a skinned renderer from its root: the root's translation and
// rotation (type: the mirror bit of the root's scale) unless an unskinned mesh sits under a scaled
// root (the full matrix, type: the scale flags); bit 1 added for more than one bone per vertex.
void ComputeSkinnedRenderMatrix(const TransformHierarchy& hierarchy, uint32_t root, const Matrix4x4f& rootWorld,
                                bool skinned, bool multiBone, Matrix4x4f& outMatrix, int32_t& outType);
