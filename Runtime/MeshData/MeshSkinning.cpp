/*
 * Deforms a vertex buffer on the CPU: blend shape deltas are added first, then the bone matrices
 * are applied to the result. DeformSkinnedVertices drives this and runs either step alone or both
 * with a temporary buffer between them. Skinning goes to a table kernel for tightly packed layouts
 * and to SkinVerticesGeneral for the rest. ComputeBlendShapeFrameWeights turns a channel's weight
 * into at most two weighted frames, both for the whole buffer and for the variant that deforms
 * four picked vertices. Positions are expected as three floats at the start of each vertex.
 */
#include "Runtime/MeshData/MeshSkinning.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Simd/TransformKernels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// A channel's frames, or false when they do not lie inside the shapes and their full weights.
bool ChannelFrames(const BlendShapeData& shapes, int channel, int& first, int& count)
{
    if (channel < 0 || static_cast<size_t>(channel) >= shapes.channels.size())
        return false;
    const MeshBlendShapeChannel& c = shapes.channels[static_cast<size_t>(channel)];
    first = c.frameIndex;
    count = c.frameCount;
    // Summed in 64 bits so that large stored values cannot wrap round and pass the test. With
    // first 2 and count 3 the end is 5, so both arrays need at least five entries.
    const uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(first)) + static_cast<uint32_t>(count);
    return first >= 0 && count > 0 && end <= shapes.shapes.size() && end <= shapes.fullWeights.size();
}

// Goes through memcpy because the vertex buffer is raw bytes: a cast to float pointer would break
// the aliasing rules and could be misaligned.
float LoadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

void StoreFloat(uint8_t* p, float f)
{
    std::memcpy(p, &f, 4);
}

// Touches twelve bytes only, so a fourth tangent component keeps its value.
void AddScaled(uint8_t* at, const Vector3f& delta, float x)
{
    for (int i = 0; i < 3; ++i)
        StoreFloat(at + 4 * i, LoadFloat(at + 4 * i) + x * delta[i]);
}

// One frame with weight x over the whole buffer (three separate loops by what is present).
void ApplyFrame(uint8_t* vertices, int vertexCount, const SkinVertexLayout& layout, const BlendShapeData& shapes,
                int frame, float x)
{
    if (x <= kBlendShapeWeightEpsilon)
        return;
    // A lone frame can arrive with more than 1: weight 150 against a full weight of 100 gives 1.5,
    // which is applied as 1.
    x = std::min(x, 1.0f);
    const MeshBlendShape& shape = shapes.shapes[static_cast<size_t>(frame)];
    const uint64_t end = static_cast<uint64_t>(shape.firstVertex) + shape.vertexCount;
    // A shape whose records reach past the array is skipped whole.
    if (end > shapes.vertices.size())
        return;
    const BlendShapeVertex* records = shapes.vertices.data() + shape.firstVertex;
    const bool normals = layout.hasNormals && shape.hasNormals;
    // Tangent deltas are applied only along with normal deltas, and only when both the buffer and
    // the shape have them.
    const bool tangents = normals && layout.hasTangents && shape.hasTangents;
    const size_t stride = static_cast<size_t>(layout.stride);
    const uint32_t count = static_cast<uint32_t>(vertexCount);
    if (!normals)
    {
        for (uint32_t i = 0; i < shape.vertexCount; ++i)
            if (records[i].index < count)
                AddScaled(vertices + records[i].index * stride, records[i].vertex, x);
    }
    else if (!tangents)
    {
        for (uint32_t i = 0; i < shape.vertexCount; ++i)
        {
            if (records[i].index >= count)
                continue;
            uint8_t* v = vertices + records[i].index * stride;
            AddScaled(v, records[i].vertex, x);
            AddScaled(v + layout.normalOffset, records[i].normal, x);
        }
    }
    else
    {
        for (uint32_t i = 0; i < shape.vertexCount; ++i)
        {
            if (records[i].index >= count)
                continue;
            uint8_t* v = vertices + records[i].index * stride;
            AddScaled(v, records[i].vertex, x);
            AddScaled(v + layout.normalOffset, records[i].normal, x);
            AddScaled(v + layout.tangentOffset, records[i].tangent, x);
        }
    }
}

// The blended matrix in the packed kernels' order: w0 * m0, then + wk * mk in bone order.
void BlendMatrix(const SkinDeformation& job, const uint8_t* influence, float out[16])
{
    const Matrix4x4f* bones = job.skinMatrices;
    // A single bone has no stored weight: the influence is just a 4-byte index and the matrix is
    // copied unblended.
    if (job.bonesPerVertex == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        std::memcpy(out, bones[index].m_Data, 64);
        return;
    }
    const int n = job.bonesPerVertex;
    // Room for four bones, the most an influence may have here. All n weights come first, then all
    // n indices: for two bones, bytes 0 to 7 are weights and 8 to 15 are indices.
    float w[4];
    int32_t idx[4];
    std::memcpy(w, influence, static_cast<size_t>(4 * n));
    std::memcpy(idx, influence + 4 * n, static_cast<size_t>(4 * n));
    for (int i = 0; i < 16; ++i)
    {
        float v = w[0] * bones[idx[0]].m_Data[i];
        for (int k = 1; k < n; ++k)
            v = v + w[k] * bones[idx[k]].m_Data[i];
        out[i] = v;
    }
}

// The matrix is stored by columns, with the translation in elements 12 to 14: identity with m[12]
// = 5 moves (1, 2, 3) to (6, 2, 3). The input is loaded completely before the first store, so in
// and out may be the same address.
void TransformPoint(const float m[16], const uint8_t* in, uint8_t* out)
{
    const float x = LoadFloat(in), y = LoadFloat(in + 4), z = LoadFloat(in + 8);
    for (int r = 0; r < 3; ++r)
        StoreFloat(out + 4 * r, m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]);
}

// Leaves out the translation, since directions must not move with the bone. The result is not
// normalized.
void TransformVector(const float m[16], const uint8_t* in, uint8_t* out)
{
    const float x = LoadFloat(in), y = LoadFloat(in + 4), z = LoadFloat(in + 8);
    for (int r = 0; r < 3; ++r)
        StoreFloat(out + 4 * r, m[r] * x + m[4 + r] * y + m[8 + r] * z);
}

// Must agree with how BlendMatrix reads an influence: an index alone for one bone, otherwise a
// 4-byte weight and a 4-byte index per bone, so 32 bytes for four.
int InfluenceBytes(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
}
} // namespace

// Returns how many entries of frames and frameWeights are filled: 0, 1 or 2. The frame numbers are
// absolute positions in shapes. The search expects the full weights of a channel to rise from
// frame to frame.
int ComputeBlendShapeFrameWeights(const BlendShapeData& shapes, int channel, float weight, int frames[2],
                                  float frameWeights[2])
{
    int first = 0, count = 0;
    // Negated on purpose: a NaN weight fails the comparison too and yields no frames.
    if (!(weight > kBlendShapeWeightEpsilon) || !ChannelFrames(shapes, channel, first, count))
        return 0;
    const float* full = shapes.fullWeights.data() + first;
    // Below the first full weight the first frame fades in from the undeformed mesh: 25 against
    // 100 gives 0.25. A lone frame takes this path for larger weights too, and the callers cap the
    // result at 1.
    if (weight < full[0] || count == 1)
    {
        frames[0] = first;
        frameWeights[0] = weight / full[0];
        return 1;
    }
    // At or past the last frame's full weight the last frame applies fully.
    if (weight >= full[count - 1])
    {
        frames[0] = first + count - 1;
        frameWeights[0] = 1.0f;
        return 1;
    }
    // Finds the pair of frames around the weight. With full weights 25, 50, 100 and weight 75, k
    // stops at 1 and t is (75 - 50) / (100 - 50) = 0.5, so frames 1 and 2 each get half. The bound
    // on k keeps full[k + 1] inside the channel.
    int k = 0;
    while (k + 1 < count - 1 && full[k + 1] < weight)
        ++k;
    const float t = (weight - full[k]) / (full[k + 1] - full[k]);
    frames[0] = first + k;
    frameWeights[0] = 1.0f - t;
    frames[1] = first + k + 1;
    frameWeights[1] = t;
    return 2;
}

void BlendShapeWeightsApply(const void* source, void* destination, int vertexCount, const SkinVertexLayout& layout,
                            const BlendShapeData& shapes, const float* weights, int channelCount)
{
    if (vertexCount <= 0 || layout.stride <= 0)
        return;
    // The deltas are added to what the destination holds, so it must start as a full copy of the
    // source, including attributes no shape changes.
    std::memcpy(destination, source, static_cast<size_t>(vertexCount) * static_cast<size_t>(layout.stride));
    uint8_t* vertices = static_cast<uint8_t*>(destination);
    for (int c = 0; c < channelCount; ++c)
    {
        int frames[2];
        float frameWeights[2];
        const int n = ComputeBlendShapeFrameWeights(shapes, c, weights[c], frames, frameWeights);
        for (int i = 0; i < n; ++i)
            ApplyFrame(vertices, vertexCount, layout, shapes, frames[i], frameWeights[i]);
    }
}

// Adds the deltas for four chosen vertices to values the caller has already filled in; the arrays
// are indexed by axis first, then by vertex.
void BlendShapeWeightsApplyToVertices(const BlendShapeData& shapes, const float* weights, int channelCount,
                                      const int indices[4], float positions[3][4], float normals[3][4],
                                      bool wantNormals)
{
    for (int c = 0; c < channelCount; ++c)
    {
        int frames[2];
        float frameWeights[2];
        const int n = ComputeBlendShapeFrameWeights(shapes, c, weights[c], frames, frameWeights);
        for (int f = 0; f < n; ++f)
        {
            const float x = std::min(frameWeights[f], 1.0f);
            if (x <= kBlendShapeWeightEpsilon)
                continue;
            const MeshBlendShape& shape = shapes.shapes[static_cast<size_t>(frames[f])];
            if (static_cast<uint64_t>(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
                continue;
            const BlendShapeVertex* begin = shapes.vertices.data() + shape.firstVertex;
            const BlendShapeVertex* end = begin + shape.vertexCount;
            for (int v = 0; v < 4; ++v)
            {
                const uint32_t wanted = static_cast<uint32_t>(indices[v]);
                // The binary search relies on each shape's records being sorted by index. A vertex
                // the shape does not move has no record and is left as it is.
                const BlendShapeVertex* it = std::lower_bound(
                    begin, end, wanted, [](const BlendShapeVertex& r, uint32_t i) { return r.index < i; });
                if (it == end || it->index != wanted)
                    continue;
                for (int axis = 0; axis < 3; ++axis)
                {
                    positions[axis][v] += x * it->vertex[axis];
                    if (wantNormals && shape.hasNormals)
                        normals[axis][v] += x * it->normal[axis];
                }
            }
        }
    }
}

void SkinVerticesGeneral(const SkinDeformation& job, bool skinNormals, bool skinTangents)
{
    const size_t stride = static_cast<size_t>(job.layout.stride);
    const uint8_t* in = static_cast<const uint8_t*>(job.source);
    uint8_t* out = static_cast<uint8_t*>(job.destination);
    const uint8_t* influence = static_cast<const uint8_t*>(job.influences);
    const int influenceBytes = InfluenceBytes(job.bonesPerVertex);
    for (int v = 0; v < job.vertexCount; ++v, in += stride, out += stride, influence += influenceBytes)
    {
        // Carries over what is not skinned, such as the tangent's fourth component. When skinning
        // in place the data is already there.
        if (out != in)
            std::memcpy(out, in, stride);
        float m[16];
        BlendMatrix(job, influence, m);
        TransformPoint(m, in, out);
        if (skinNormals)
            TransformVector(m, in + job.layout.normalOffset, out + job.layout.normalOffset);
        if (skinTangents)
            TransformVector(m, in + job.layout.tangentOffset, out + job.layout.tangentOffset);
    }
}

void DeformSkinnedVertices(const SkinDeformation& job)
{
    if (job.destination == nullptr || job.source == nullptr || job.vertexCount <= 0 || job.layout.stride <= 0)
        return;
    const size_t bytes = static_cast<size_t>(job.vertexCount) * static_cast<size_t>(job.layout.stride);
    const bool blend = job.blendCount > 0 && job.blendShapes != nullptr && job.blendWeights != nullptr;
    const bool bones = job.boneCount > 0 && job.skinMatrices != nullptr && job.influences != nullptr;
    if (!blend && !bones)
    {
        std::memcpy(job.destination, job.source, bytes);
        return;
    }
    SkinDeformation pass = job;
    void* temporary = nullptr;
    if (blend)
    {
        if (!bones)
        {
            BlendShapeWeightsApply(job.source, job.destination, job.vertexCount, job.layout, *job.blendShapes,
                                   job.blendWeights, job.blendCount);
            return;
        }
        // Skinning must start from the blended vertices, so they go to a buffer of their own,
        // which replaces the source for the second step and is freed at the end.
        temporary = TARVO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        BlendShapeWeightsApply(job.source, temporary, job.vertexCount, job.layout, *job.blendShapes, job.blendWeights,
                               job.blendCount);
        pass.source = temporary;
    }
    const SkinVertexLayout& l = job.layout;
    // The kernels assume fixed offsets: position at 0, normal at 12, tangent at 24. The strides
    // that go with them are 12, 24 and 40 bytes, the last one because a tangent has four floats.
    const bool packedNormals = l.hasNormals && l.normalOffset == 12;
    const bool packedTangents = l.hasTangents && packedNormals && l.tangentOffset == 24;
    const int content = packedTangents ? kKernelPositionNormalTangent : (l.hasNormals ? kKernelPositionNormal : 0);
    const int packedStride =
        content == kKernelPositionNormalTangent ? 40 : (content == kKernelPositionNormal ? 24 : 12);
    const int row = job.bonesPerVertex == 1 ? 0 : (job.bonesPerVertex == 2 ? 1 : 2);
    // A match in stride alone is not enough, as the attributes might lie elsewhere. Three bones
    // also fall to the general path: row would be 2 for them, which is the row for four.
    if (l.stride == packedStride && (job.bonesPerVertex == 1 || job.bonesPerVertex == 2 || job.bonesPerVertex == 4) &&
        (!l.hasNormals || packedNormals) && (!l.hasTangents || packedTangents))
    {
        const uint8_t* begin = static_cast<const uint8_t*>(pass.source);
        // Takes its input as a begin and end pointer. It starts from pass.source, not job.source,
        // or the blend shapes would be lost.
        SkinningKernelTable[row][content](job.skinMatrices, begin, begin + bytes, job.influences, job.destination);
    }
    else
    {
        // Tangents are skinned only together with normals.
        const bool normals = l.hasNormals;
        SkinVerticesGeneral(pass, normals, normals && l.hasTangents);
    }
    if (temporary != nullptr)
        TARVO_FREE(kMemTempAlloc, temporary);
}
