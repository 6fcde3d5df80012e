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
// 32 bits as above, high 32 bits the constant colour. Answers the bytes written. Common layouts
// run a specialised loop (see TransformVerticesPath); every path writes the same bytes as the
// general routine.
size_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, int vertexCount, const uint8_t* source,
                         int normalOffset, int tangentOffset, int sourceStride, const uint8_t* extraSource,
                         uint64_t extraLayout, uint64_t flags);

enum TransformVerticesPath
{
    kTransformPathGeneral = 0,
    // 20-byte vertices (position, two texture coordinates right after it) with the constant colour
    // and the flip, optionally the default normal (and tangent); no other flag.
    kTransformPathPacked20 = 1,
    // No flags; the normal (if any) right after the position, the tangent only with it; at most 23
    // extra bytes interleaved with the source.
    kTransformPathStrided = 2,
};
// The loop TransformVertices runs for these arguments.
TransformVerticesPath ChooseTransformVerticesPath(const uint8_t* source, int normalOffset, int tangentOffset,
                                                  int sourceStride, const uint8_t* extraSource, uint64_t extraLayout,
                                                  uint64_t flags);
// The reference every path matches: one loop that tests each channel per vertex.
size_t TransformVerticesGeneral(uint8_t* destination, const Matrix4x4f& matrix, int vertexCount, const uint8_t* source,
                                int normalOffset, int tangentOffset, int sourceStride, const uint8_t* extraSource,
                                uint64_t extraLayout, uint64_t flags);
