#pragma once
// Vertex transform and skinning kernels for the mesh and skinning code. Leaf routines: no
// allocation, locks or error reporting; the caller guarantees the layouts and counts. Reads stay
// inside the given ranges and writes inside the output records (the last vertex is written with
// exact-size stores). Streams need no alignment: any byte address and stride is accepted.
#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// Transformed content of the strided and skinning kernels.
enum VertexKernelContent
{
    kKernelPosition = 0,
    kKernelPositionNormal = 1,
    kKernelPositionNormalTangent = 2,
};

// Strided transform: positions (and the normal right after each position) are read every
// inputStride bytes from positionsBegin to positionsEnd; kExtraBytes bytes are copied along
// from extraBegin, and (content 2) a 4-float tangent is read from tangentsBegin with the same
// stride. Output records are packed: position, [normal], extra, [tangent].
using StridedTransformKernel = void (*)(const void* positionsBegin, const void* positionsEnd, const void* extraBegin,
                                        const Matrix4x4f& matrix, void* output, int inputStride,
                                        const void* tangentsBegin);

template <int kContent, int kExtraBytes>
void TransformVerticesStridedKernel(const void* positionsBegin, const void* positionsEnd, const void* extraBegin,
                                    const Matrix4x4f& matrix, void* output, int inputStride, const void* tangentsBegin);

// Row: content (0-2); column: extra bytes / 4 (0-5). More than 23 extra bytes: not covered.
extern const StridedTransformKernel StridedTransformKernelTable[3][6];

// Output record size in bytes of a strided kernel.
constexpr int StridedTransformOutputSize(int content, int extraBytes)
{
    return 12 + (content >= 1 ? 12 : 0) + extraBytes + (content >= 2 ? 16 : 0);
}

// Sprite vertices: 20-byte input (position, UV) from begin to end.
// Output: position, colour, UV (24 bytes).
void TransformSpriteVertices(const void* begin, const void* end, const Matrix4x4f& matrix, void* output,
                             uint32_t color);
// Output: position, normal, colour, UV (36 bytes); the normal is -(column 2 of the matrix).
void TransformSpriteVerticesWithNormal(const void* begin, const void* end, const Matrix4x4f& matrix, void* output,
                                       uint32_t color);
// Output: position, normal, colour, UV, tangent (52 bytes); the tangent is (column 0, w = -1).
void TransformSpriteVerticesWithNormalTangent(const void* begin, const void* end, const Matrix4x4f& matrix,
                                              void* output, uint32_t color);

// Skinning: packed input and output records (position 12, normal 12, tangent 16 as present).
// Influence record per vertex: 1 bone: index (4 bytes); 2 bones: weight0, weight1, index0,
// index1 (16 bytes); 4 bones: weight0-3, index0-3 (32 bytes). Weights are used as given.
template <int kBones, int kContent>
void SkinVerticesKernel(const Matrix4x4f* bones, const void* verticesBegin, const void* verticesEnd,
                        const void* influences, void* output);

using SkinningKernel = void (*)(const Matrix4x4f* bones, const void* verticesBegin, const void* verticesEnd,
                                const void* influences, void* output);
// Row: bone count 1, 2, 4 as 0, 1, 2; column: content.
extern const SkinningKernel SkinningKernelTable[3][3];

// out[i] = (base * a[i]) * b[i] for i < count.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count);
