#pragma once
// Transforms one mesh's single-stream vertices into packed batch vertices: position by the
// matrix, normal by the normal matrix, tangent xyz by the upper 3x3 (w kept), the extra bytes
// (colour, texture coordinates) copied as whole 4-byte words; flags add the channels a batch
// needs and the mesh lacks.
#include <cstddef>
#include <cstdint>

class Matrix4x4f;

enum TransformVerticesFlags
{
    kTransformDefaultNormal = 0x1,
    kTransformConstantColor = 0x2,
    kTransformZeroTexCoord = 0x4,
    kTransformDefaultTangent = 0x8,
    kTransformNormalInverseTranspose = 0x10,
    kTransformFlip = 0x20,
    kTransformMirrorX = 0x40,
    kTransformMirrorY = 0x80,
};

// extraLayout: low 32 bits the extra stride, high 32 bits the extra bytes per vertex. flags: low
// 32 bits as above, high 32 bits the constant colour. Answers the bytes written.
size_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, int vertexCount, const uint8_t* source,
                         int normalOffset, int tangentOffset, int sourceStride, const uint8_t* extraSource,
                         uint64_t extraLayout, uint64_t flags);
