#pragma once
// The CPU side of skinning, below the device: blend-shape weights turned into frame weights and
// added to vertices, and the deformation of a vertex stream by weighted bone matrices. Leaf
// routines without allocation beyond one temporary buffer; they run on job threads and read only
// what the caller keeps alive (the mesh's shared data, the blend shapes, the matrices).
#include "Runtime/MeshData/SharedMeshData.h"

#include <cstdint>

class Matrix4x4f;

// Channels whose weight is at or below this are inactive; frames applied with it change nothing.
constexpr float kBlendShapeWeightEpsilon = 0.0001f;

// The frames one channel weight applies: at most two (frame index, weight) pairs; the count is
// returned. A weight at or above the channel's last full weight applies the last frame fully (no
// frame past the channel is ever named); a channel whose frames lie outside the data applies none.
int ComputeBlendShapeFrameWeights(const BlendShapeData& shapes, int channel, float weight, int frames[2],
                                  float frameWeights[2]);

// Where blend shapes and skinning find the channels inside one interleaved vertex.
struct SkinVertexLayout
{
    int stride = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

// Copies stride x count bytes from source to destination, then adds, channel by channel, the
// weighted deltas of the frames each weight applies (positions; normals when both the buffer and
// the frame have them; tangents' xyz when in addition both have tangents). Records naming a vertex
// past the count are skipped.
void BlendShapeWeightsApply(const void* source, void* destination, int vertexCount, const SkinVertexLayout& layout,
                            const BlendShapeData& shapes, const float* weights, int channelCount);

// The same frames added to four chosen vertices held as rows (x, y, z) of four floats: each frame's
// record of a vertex is found by binary search (records are sorted by vertex index).
void BlendShapeWeightsApplyToVertices(const BlendShapeData& shapes, const float* weights, int channelCount,
                                      const int indices[4], float positions[3][4], float normals[3][4],
                                      bool wantNormals);

// What one deformation reads and writes. Source and destination hold vertexCount vertices of the
// layout's stride; influences are the mesh's records for bonesPerVertex (1: int32 index; 2:
// BoneInfluence2; 4: BoneInfluence), every index below boneCount (the caller checked).
struct SkinDeformation
{
    const void* source = nullptr;
    void* destination = nullptr;
    int vertexCount = 0;
    SkinVertexLayout layout;
    int bonesPerVertex = 0;
    const void* influences = nullptr;
    const Matrix4x4f* skinMatrices = nullptr;
    int boneCount = 0;
    const BlendShapeData* blendShapes = nullptr;
    const float* blendWeights = nullptr;
    int blendCount = 0;
};

// Blend shapes first (into a temporary buffer when bones follow), then the bones: the packed
// kernel for the packed layouts (position [normal [tangent]]), the general one for tangents
// without normals (positions only; tangents copied). Without either, a plain copy.
void DeformSkinnedVertices(const SkinDeformation& job);

// The general kernel: every vertex copied with its stride, then its position (and, when asked,
// normal and tangent xyz) skinned in the same arithmetic order as the packed kernels, so that for
// packed layouts both give the same floats. Never touches a byte past either buffer.
void SkinVerticesGeneral(const SkinDeformation& job, bool skinNormals, bool skinTangents);
