/*
 * Turns an interleaved vertex stream into tightly packed, transformed vertices. TransformVertices
 * asks ChooseTransformVerticesPath which loop fits the layout and flags, then runs a packed
 * kernel, a strided kernel from a table, or the general loop. The general loop defines the output
 * order: position, normal, colour, extra words, zero texture coordinate, tangent, with absent
 * channels taking no room. The byte count returned lets a caller find where the next vertices go.
 */
#include "Runtime/MeshData/TransformVertices.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Simd/TransformKernels.h"

#include <cstring>

namespace
{
struct Matrix3
{
    float m[9]; // column-major, (r, c) at r + 3c

    // The two arrays must not overlap: out[0] is written before the later rows read in[0].
    void Apply(const float in[3], float out[3]) const
    {
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * in[0] + m[r + 3] * in[1] + m[r + 6] * in[2];
    }
};

Matrix3 Upper3x3(const Matrix4x4f& matrix)
{
    Matrix3 out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[r + 3 * c] = matrix.Get(r, c);
    return out;
}

// Inverse transpose = cofactors / determinant.
Matrix3 InverseTranspose(const Matrix3& a)
{
    auto at = [&](int r, int c) { return a.m[r + 3 * c]; };
    Matrix3 cof;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Taking the next two rows and columns cyclically gives each cofactor its sign without
            // a separate (-1)^(r+c) factor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof.m[r + 3 * c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    // Expansion along the first row, whose cofactors sit at 0, 3 and 6 in column-major order. A
    // scale of (2, 1, 1) has diagonal cofactors 1, 2, 2 and determinant 2, which gives (0.5, 1,
    // 1).
    const float det = at(0, 0) * cof.m[0] + at(0, 1) * cof.m[3] + at(0, 2) * cof.m[6];
    // A singular matrix yields all zeros, so normals become zero vectors instead of infinities or
    // NaNs.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    for (float& v : cof.m)
        v *= inv;
    return cof;
}

// Returns the position after the written floats, so calls chain through one output pointer. The
// memcpy puts no alignment demand on the destination.
uint8_t* WriteFloats(uint8_t* at, const float* values, int count)
{
    std::memcpy(at, values, sizeof(float) * static_cast<size_t>(count));
    return at + sizeof(float) * static_cast<size_t>(count);
}
} // namespace

size_t TransformVerticesGeneral(uint8_t* destination, const Matrix4x4f& matrix, int vertexCount, const uint8_t* source,
                                int normalOffset, int tangentOffset, int sourceStride, const uint8_t* extraSource,
                                uint64_t extraLayout, uint64_t flags)
{
    const uint32_t f = static_cast<uint32_t>(flags);
    const uint32_t color = static_cast<uint32_t>(flags >> 32);
    const size_t extraStride = static_cast<uint32_t>(extraLayout);
    // Rounded down to whole words: 11 extra bytes copy 8. Without an extra source nothing is
    // copied, whatever the layout says.
    const size_t extraBytes = extraSource != nullptr ? (static_cast<uint32_t>(extraLayout >> 32) / 4u) * 4u : 0;
    Matrix4x4f positionMatrix = matrix;
    // Negating a matrix column gives the same result as negating that coordinate of every vertex,
    // so the loop below needs no mirror test.
    for (int r = 0; r < 4; ++r)
    {
        if (f & kTransformMirrorX)
            positionMatrix.Get(r, 0) = -positionMatrix.Get(r, 0);
        if (f & kTransformMirrorY)
            positionMatrix.Get(r, 1) = -positionMatrix.Get(r, 1);
    }
    // Taken from the unmirrored matrix: the mirror flags move positions only and leave normals and
    // tangents as they are.
    const Matrix3 upper = Upper3x3(matrix);
    const Matrix3 normalMatrix = (f & kTransformNormalInverseTranspose) ? InverseTranspose(upper) : upper;
    const float sign = (f & kTransformFlip) ? -1.0f : 1.0f;
    // The third column is the image of (0, 0, 1), so this is the normal of a quad lying in the
    // local xy plane, negated by the flip.
    const float defaultNormal[3] = {sign * normalMatrix.m[6], sign * normalMatrix.m[7], sign * normalMatrix.m[8]};
    // The first column is the image of the local x axis. The flip goes into w, the handedness, and
    // not into the direction.
    const float defaultTangent[4] = {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), sign};
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    uint8_t* out = destination;
    for (int v = 0; v < vertexCount; ++v)
    {
        const uint8_t* src = source + static_cast<size_t>(v) * static_cast<size_t>(sourceStride);
        float p[3];
        std::memcpy(p, src, sizeof(p));
        const Vector3f position = positionMatrix.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
        const float pos[3] = {position.x, position.y, position.z};
        out = WriteFloats(out, pos, 3);
        // A normal in the source wins over the default-normal flag; the tangent further down
        // follows the same rule.
        if (hasNormal)
        {
            float n[3], tn[3];
            std::memcpy(n, src + normalOffset, sizeof(n));
            normalMatrix.Apply(n, tn);
            out = WriteFloats(out, tn, 3);
        }
        else if (f & kTransformDefaultNormal)
            out = WriteFloats(out, defaultNormal, 3);
        if (f & kTransformConstantColor)
        {
            // The colour's four bytes go out as they lie in memory, without any conversion of
            // channel order.
            std::memcpy(out, &color, 4);
            out += 4;
        }
        if (extraBytes > 0)
        {
            std::memcpy(out, extraSource + static_cast<size_t>(v) * extraStride, extraBytes);
            out += extraBytes;
        }
        if (f & kTransformZeroTexCoord)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
        if (hasTangent)
        {
            float t[4], tt[4];
            std::memcpy(t, src + tangentOffset, sizeof(t));
            upper.Apply(t, tt);
            // w is a handedness sign and no part of the direction, so it passes through
            // untransformed.
            tt[3] = t[3];
            out = WriteFloats(out, tt, 4);
        }
        else if (f & kTransformDefaultTangent)
            out = WriteFloats(out, defaultTangent, 4);
    }
    return static_cast<size_t>(out - destination);
}

// Only compares arguments and reads no vertex, so it can be called without running a transform.
// Whatever matches neither specialised layout exactly falls back to the general loop.
TransformVerticesPath ChooseTransformVerticesPath(const uint8_t* source, int normalOffset, int tangentOffset,
                                                  int sourceStride, const uint8_t* extraSource, uint64_t extraLayout,
                                                  uint64_t flags)
{
    const uint32_t f = static_cast<uint32_t>(flags);
    const uint32_t extraStride = static_cast<uint32_t>(extraLayout);
    const uint32_t extraBytes = extraSource != nullptr ? static_cast<uint32_t>(extraLayout >> 32) : 0;
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    if (sourceStride <= 0)
        return kTransformPathGeneral;
    // The packed routines take the default normal from the matrix itself and never mirror, so the
    // inverse transpose, the mirrors and the zero texture coordinates stay on the general path.
    const uint32_t optional = kTransformDefaultNormal | kTransformDefaultTangent;
    // 8 to 11 extra bytes all mean two whole words, the texture coordinates at byte 12 of a
    // 20-byte vertex. A default tangent without the default normal is refused, because the three
    // packed routines offer a tangent only together with a normal.
    if ((f & ~optional) == (kTransformConstantColor | kTransformFlip) && !hasNormal && !hasTangent &&
        sourceStride == 20 && extraBytes >= 8 && extraBytes <= 11 && extraSource == source + 12 && extraStride == 20 &&
        ((f & kTransformDefaultNormal) || !(f & kTransformDefaultTangent)))
        return kTransformPathPacked20;
    // At most 23 bytes means at most five whole words. Below 4 bytes no word is copied, so the
    // extra stride does not matter; otherwise it must equal the source stride, because the kernels
    // receive just that one.
    if (f == 0 && extraBytes <= 23 && (extraBytes < 4 || extraStride == static_cast<uint32_t>(sourceStride)) &&
        (!hasNormal || normalOffset == 12) && (!hasTangent || hasNormal))
        return kTransformPathStrided;
    return kTransformPathGeneral;
}

size_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, int vertexCount, const uint8_t* source,
                         int normalOffset, int tangentOffset, int sourceStride, const uint8_t* extraSource,
                         uint64_t extraLayout, uint64_t flags)
{
    if (vertexCount <= 0)
        return 0;
    const TransformVerticesPath path =
        ChooseTransformVerticesPath(source, normalOffset, tangentOffset, sourceStride, extraSource, extraLayout, flags);
    // The kernels take an end pointer in place of a count.
    const uint8_t* end = source + static_cast<size_t>(vertexCount) * static_cast<size_t>(sourceStride);
    if (path == kTransformPathPacked20)
    {
        const uint32_t color = static_cast<uint32_t>(flags >> 32);
        const uint32_t f = static_cast<uint32_t>(flags);
        // The tangent is tested first: the path choice guarantees that the default normal is set
        // along with it.
        if (f & kTransformDefaultTangent)
            TransformSpriteVerticesWithNormalTangent(source, end, matrix, destination, color);
        else if (f & kTransformDefaultNormal)
            TransformSpriteVerticesWithNormal(source, end, matrix, destination, color);
        else
            TransformSpriteVertices(source, end, matrix, destination, color);
        // 12 bytes of position, 4 of colour and 8 of texture coordinates make 24; the normal adds
        // 12 and the tangent 16, so a full record has 52.
        const size_t record =
            24u + ((f & kTransformDefaultNormal) ? 12u : 0u) + ((f & kTransformDefaultTangent) ? 16u : 0u);
        return record * static_cast<size_t>(vertexCount);
    }
    if (path == kTransformPathStrided)
    {
        const int content = tangentOffset >= 0 ? kKernelPositionNormalTangent
                                               : (normalOffset >= 0 ? kKernelPositionNormal : kKernelPosition);
        // Picks the table column. The path choice has limited the extra bytes to 23, so the value
        // lies between 0 and 5.
        const int extraWords =
            extraSource != nullptr ? static_cast<int>(static_cast<uint32_t>(extraLayout >> 32) / 4u) : 0;
        // The tangent is handed over as the address of the first vertex's tangent, or null without
        // one. The normal needs no pointer because this path requires it at byte 12.
        StridedTransformKernelTable[content][extraWords](source, end, extraSource, matrix, destination, sourceStride,
                                                         tangentOffset >= 0 ? source + tangentOffset : nullptr);
        return static_cast<size_t>(StridedTransformOutputSize(content, extraWords * 4)) *
               static_cast<size_t>(vertexCount);
    }
    return TransformVerticesGeneral(destination, matrix, vertexCount, source, normalOffset, tangentOffset, sourceStride,
                                    extraSource, extraLayout, flags);
}
