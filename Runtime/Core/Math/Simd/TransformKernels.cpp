/*
 * Runs vertex data through 4x4 matrices on the CPU: strided meshes, 20-byte sprite vertices and
 * skinned meshes, plus a batch product of matrix arrays. Each vertex loop is a template whose
 * compile-time parameters fix the layout, so no layout test runs per vertex; two function tables
 * and three sprite wrappers expose the variants. A loop builds a Mat, once per call or once per
 * skinned vertex, and writes through the shared point, vector and tangent writers, which hide the
 * choice between SSE2 and scalar code. Output is packed without gaps, its size is the caller's
 * responsibility, and no state survives a call.
 */
#include "Runtime/Core/Math/Simd/TransformKernels.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every result is summed in the order of Matrix4x4f::MultiplyPoint3 / MultiplyVector3
// (column 0 * x + column 1 * y + column 2 * z [+ column 3]), so the 4-wide and scalar forms give
// identical floats.
// Vertex streams need not be 4-byte aligned (odd strides, offset bases): every float of a stream is
// loaded and stored through memcpy, which compiles to plain unaligned moves.
namespace
{
inline float LoadFloat(const uint8_t* bytes)
{
    float f;
    std::memcpy(&f, bytes, 4);
    return f;
}

// Three floats loaded one by one (a single wide copy would be read back through the stack).
struct Float3
{
    float f[3];
    // Reads exactly 12 bytes, so the last vertex of a stream is not read past its end.
    explicit Float3(const uint8_t* bytes) : f{LoadFloat(bytes), LoadFloat(bytes + 4), LoadFloat(bytes + 8)} {}
    float operator[](int i) const { return f[i]; }
};

#if defined(__SSE2__)
// The matrix as four columns of four consecutive floats each: floats 0-3 are column 0 and floats
// 12-15 the translation column.
struct Mat
{
    __m128 c0, c1, c2, c3;
    explicit Mat(const float* m)
        : c0(_mm_loadu_ps(m)), c1(_mm_loadu_ps(m + 4)), c2(_mm_loadu_ps(m + 8)), c3(_mm_loadu_ps(m + 12))
    {
    }
    Mat(__m128 a, __m128 b, __m128 c, __m128 d) : c0(a), c1(b), c2(c), c3(d) {}

    // Scales each column by one broadcast coordinate and adds c3 unscaled, which treats the
    // point's w as 1. There is no perspective divide; the fourth lane is computed too, but Store3
    // drops it.
    __m128 Point(const Float3& p) const
    {
        __m128 r = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p[0])), _mm_mul_ps(c1, _mm_set1_ps(p[1])));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(p[2])));
        return _mm_add_ps(r, c3);
    }
    // Leaves c3 out, so translation does not move directions. The result is not renormalized: a
    // matrix that scales by 2 turns (0, 0, 1) into (0, 0, 2).
    __m128 Vector(const Float3& v) const
    {
        __m128 r = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(v[0])), _mm_mul_ps(c1, _mm_set1_ps(v[1])));
        return _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(v[2])));
    }
};

// Unaligned-safe exact-size store: 8 bytes through the integer unit's unaligned store, then 4.
inline void Store3(uint8_t* out, __m128 v)
{
    // Lanes 0 and 1. A full 16-byte store would overwrite the four bytes after the vector, which
    // belong to the next field or lie past the buffer's end.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(v));
    // Only the lowest lane can be moved out to an integer register, so lane 2 is shuffled down to
    // it first. The bits are moved, not converted.
    const int32_t z = _mm_cvtsi128_si32(_mm_castps_si128(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
    std::memcpy(out + 8, &z, 4);
}

// Blend of bone matrices, accumulated in bone order.
inline Mat Blend2(const Matrix4x4f* bones, const float* w, const uint32_t* idx)
{
    const float* a = bones[idx[0]].m_Data;
    const float* b = bones[idx[1]].m_Data;
    // Weights are used as given, without normalizing: entries 4 and 8 with weights 0.75 and 0.25
    // blend to 3 + 2 = 5. Weights that sum to less than 1 shrink the whole matrix, translation
    // included.
    const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]);
    __m128 c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = _mm_add_ps(_mm_mul_ps(w0, _mm_loadu_ps(a + i * 4)), _mm_mul_ps(w1, _mm_loadu_ps(b + i * 4)));
    return Mat(c[0], c[1], c[2], c[3]);
}

// Reads all four bones whatever their weights, so an unused slot needs weight 0 and still an index
// that is valid in the array.
inline Mat Blend4(const Matrix4x4f* bones, const float* w, const uint32_t* idx)
{
    __m128 c[4];
    const float* m0 = bones[idx[0]].m_Data;
    const __m128 w0 = _mm_set1_ps(w[0]);
    for (int i = 0; i < 4; ++i)
        c[i] = _mm_mul_ps(w0, _mm_loadu_ps(m0 + i * 4));
    // Starts from bone 0's product and adds bones 1, 2 and 3 in turn. Float addition is not
    // associative, so regrouping these sums could change the last bits and part from the scalar
    // form.
    for (int k = 1; k < 4; ++k)
    {
        const float* m = bones[idx[k]].m_Data;
        const __m128 wk = _mm_set1_ps(w[k]);
        for (int i = 0; i < 4; ++i)
            c[i] = _mm_add_ps(c[i], _mm_mul_ps(wk, _mm_loadu_ps(m + i * 4)));
    }
    return Mat(c[0], c[1], c[2], c[3]);
}
#else
// Scalar counterpart with the same column layout: row r of column c is m[c * 4 + r]. Here Point
// and Vector store their result themselves instead of returning a register.
struct Mat
{
    float m[16];
    explicit Mat(const float* src) { std::memcpy(m, src, sizeof(m)); }
    // Leaves m uninitialized; the blends below fill all 16 floats before returning it.
    Mat() = default;
    void Point(const Float3& p, uint8_t* out) const
    {
        float r3[3];
        for (int r = 0; r < 3; ++r)
            r3[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        std::memcpy(out, r3, 12);
    }
    void Vector(const Float3& v, uint8_t* out) const
    {
        float r3[3];
        for (int r = 0; r < 3; ++r)
            r3[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
        std::memcpy(out, r3, 12);
    }
};

inline Mat Blend2(const Matrix4x4f* bones, const float* w, const uint32_t* idx)
{
    Mat r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = w[0] * bones[idx[0]].m_Data[i] + w[1] * bones[idx[1]].m_Data[i];
    return r;
}

// Accumulates each element in the same bone order as the SSE2 version.
inline Mat Blend4(const Matrix4x4f* bones, const float* w, const uint32_t* idx)
{
    Mat r;
    for (int i = 0; i < 16; ++i)
    {
        float v = w[0] * bones[idx[0]].m_Data[i];
        for (int k = 1; k < 4; ++k)
            v = v + w[k] * bones[idx[k]].m_Data[i];
        r.m[i] = v;
    }
    return r;
}
#endif

// Point / direction / tangent writers shared by all kernels; exact-size stores.
inline void WritePoint(const Mat& m, const uint8_t* in, uint8_t* out)
{
#if defined(__SSE2__)
    Store3(out, m.Point(Float3(in)));
#else
    m.Point(Float3(in), out);
#endif
}

inline void WriteVector(const Mat& m, const uint8_t* in, uint8_t* out)
{
#if defined(__SSE2__)
    Store3(out, m.Vector(Float3(in)));
#else
    m.Vector(Float3(in), out);
#endif
}

// Only the first three floats are transformed. The fourth is copied bit for bit, so a sign kept
// there is the same after a mirroring matrix.
inline void WriteTangent(const Mat& m, const uint8_t* in, uint8_t* out)
{
    WriteVector(m, in, out);
    std::memcpy(out + 12, in + 12, 4);
}
} // namespace

// Writes, per vertex, the position, the vector found 12 bytes after it (kContent 1 and up),
// kExtraBytes of raw data, then the tangent (kContent 2). With kContent 2 and 8 extra bytes that
// is 12 + 12 + 8 + 16 = 48 bytes. The extra and tangent pointers are not read when their part is
// compiled out.
template <int kContent, int kExtraBytes>
void TransformVerticesStridedKernel(const void* positionsBegin, const void* positionsEnd, const void* extraBegin,
                                    const Matrix4x4f& matrix, void* output, int inputStride, const void* tangentsBegin)
{
    static_assert(kContent >= 0 && kContent <= 2 && kExtraBytes >= 0 && kExtraBytes <= 20 && kExtraBytes % 4 == 0);
    const Mat m(matrix.m_Data);
    const uint8_t* p = static_cast<const uint8_t*>(positionsBegin);
    const uint8_t* end = static_cast<const uint8_t*>(positionsEnd);
    const uint8_t* extra = static_cast<const uint8_t*>(extraBegin);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangentsBegin);
    uint8_t* out = static_cast<uint8_t*>(output);
    // An empty range writes nothing. Only a vertex's start is compared with the end, so the range
    // must cover whole vertices, and the stride must be positive for the loop to finish.
    for (; p < end; p += inputStride)
    {
        WritePoint(m, p, out);
        out += 12;
        if constexpr (kContent >= 1)
        {
            WriteVector(m, p + 12, out);
            out += 12;
        }
        if constexpr (kExtraBytes > 0)
        {
            std::memcpy(out, extra, kExtraBytes);
            out += kExtraBytes;
            // Advances by the vertex stride, not by the bytes copied: all input streams step
            // together, while only the output is packed.
            extra += inputStride;
        }
        if constexpr (kContent >= 2)
        {
            WriteTangent(m, tangent, out);
            out += 16;
            tangent += inputStride;
        }
    }
}

#define TARVO_STRIDED_ROW(content)                                                                                     \
    {                                                                                                                  \
        &TransformVerticesStridedKernel<content, 0>, &TransformVerticesStridedKernel<content, 4>,                      \
            &TransformVerticesStridedKernel<content, 8>, &TransformVerticesStridedKernel<content, 12>,                 \
            &TransformVerticesStridedKernel<content, 16>, &TransformVerticesStridedKernel<content, 20>                 \
    }
// Indexed by [content][extra bytes / 4]: positions and normals with 12 extra bytes use entry
// [1][3].
const StridedTransformKernel StridedTransformKernelTable[3][6] = {TARVO_STRIDED_ROW(0), TARVO_STRIDED_ROW(1),
                                                                  TARVO_STRIDED_ROW(2)};
#undef TARVO_STRIDED_ROW

namespace
{
// Reads a 12-byte position and 8 further bytes per vertex. Writes 24 bytes, 36 with the normal, or
// 52 with normal and tangent.
template <int kNormal, int kTangent>
void TransformSprites(const void* begin, const void* end, const Matrix4x4f& matrix, void* output, uint32_t color)
{
    const Mat m(matrix.m_Data);
    // Sprite input carries no normal or tangent, so one pair serves the whole batch: the matrix
    // applied to the directions (0, 0, -1) and (1, 0, 0), read straight from its columns and not
    // renormalized.
    const float normal[3] = {-matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10]};
    const float tangent[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f};
    const uint8_t* p = static_cast<const uint8_t*>(begin);
    const uint8_t* e = static_cast<const uint8_t*>(end);
    uint8_t* out = static_cast<uint8_t*>(output);
    for (; p < e; p += 20)
    {
        WritePoint(m, p, out);
        out += 12;
        if constexpr (kNormal)
        {
            std::memcpy(out, normal, 12);
            out += 12;
        }
        // The same color word goes to every vertex unchanged, followed by the 8 input bytes after
        // the position.
        std::memcpy(out, &color, 4);
        std::memcpy(out + 4, p + 12, 8);
        out += 12;
        if constexpr (kTangent)
        {
            std::memcpy(out, tangent, 16);
            out += 16;
        }
    }
}
} // namespace

void TransformSpriteVertices(const void* begin, const void* end, const Matrix4x4f& matrix, void* output, uint32_t color)
{
    TransformSprites<0, 0>(begin, end, matrix, output, color);
}

void TransformSpriteVerticesWithNormal(const void* begin, const void* end, const Matrix4x4f& matrix, void* output,
                                       uint32_t color)
{
    TransformSprites<1, 0>(begin, end, matrix, output, color);
}

void TransformSpriteVerticesWithNormalTangent(const void* begin, const void* end, const Matrix4x4f& matrix,
                                              void* output, uint32_t color)
{
    TransformSprites<1, 1>(begin, end, matrix, output, color);
}

// Skins packed vertices whose output layout equals the input layout. The influence stream runs in
// parallel, one record per vertex.
template <int kBones, int kContent>
void SkinVerticesKernel(const Matrix4x4f* bones, const void* verticesBegin, const void* verticesEnd,
                        const void* influences, void* output)
{
    static_assert(kBones == 1 || kBones == 2 || kBones == 4);
    // Gives 12, 24 or 40 bytes for kContent 0, 1 or 2.
    constexpr int kRecordBytes = 4 * (3 + (kContent >= 1 ? 3 : 0) + (kContent >= 2 ? 4 : 0));
    // A single influence is a bare 4-byte index; otherwise each bone takes a float weight and an
    // index, so 16 bytes for two bones and 32 for four.
    constexpr int kInfluenceBytes = kBones == 1 ? 4 : kBones * 8;
    const uint8_t* v = static_cast<const uint8_t*>(verticesBegin);
    const uint8_t* end = static_cast<const uint8_t*>(verticesEnd);
    const uint8_t* inf = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(output);
    for (; v < end; v += kRecordBytes, out += kRecordBytes, inf += kInfluenceBytes)
    {
        float w[kBones];
        uint32_t idx[kBones];
        if constexpr (kBones == 1)
        {
            // The weight is implicitly 1: w stays unset, and the one-bone branch below does not
            // read it.
            std::memcpy(idx, inf, 4);
        }
        else
        {
            std::memcpy(w, inf, sizeof(w));
            // All weights come before all indices: with two bones, weights fill bytes 0-7 and
            // indices bytes 8-15.
            std::memcpy(idx, inf + sizeof(w), sizeof(idx));
        }
        // Indices are not range-checked, so each must lie inside the bones array.
        Mat m = kBones == 1 ? Mat(bones[idx[0]].m_Data) : (kBones == 2 ? Blend2(bones, w, idx) : Blend4(bones, w, idx));
        WritePoint(m, v, out);
        if constexpr (kContent >= 1)
            WriteVector(m, v + 12, out + 12);
        if constexpr (kContent >= 2)
            WriteTangent(m, v + 24, out + 24);
    }
}

// Rows stand for 1, 2 and 4 bones, so the row is not the bone count: four bones with normals is
// entry [2][1].
const SkinningKernel SkinningKernelTable[3][3] = {
    {&SkinVerticesKernel<1, 0>, &SkinVerticesKernel<1, 1>, &SkinVerticesKernel<1, 2>},
    {&SkinVerticesKernel<2, 0>, &SkinVerticesKernel<2, 1>, &SkinVerticesKernel<2, 2>},
    {&SkinVerticesKernel<4, 0>, &SkinVerticesKernel<4, 1>, &SkinVerticesKernel<4, 2>},
};

// Combines base with a[i], then that product with b[i]. Since base is read again for each element,
// out must not overlap it.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f temp;
        MultiplyMatrices4x4(base, a[i], temp);
        MultiplyMatrices4x4(temp, b[i], out[i]);
    }
}

// The table entries instantiate every member; these make the names linkable on their own too.
#define TARVO_INSTANTIATE_STRIDED(content, extra)                                                                      \
    template void TransformVerticesStridedKernel<content, extra>(const void*, const void*, const void*,                \
                                                                 const Matrix4x4f&, void*, int, const void*);
// clang-format off
#define TARVO_INSTANTIATE_STRIDED_ROW(content) \
    TARVO_INSTANTIATE_STRIDED(content, 0) TARVO_INSTANTIATE_STRIDED(content, 4) \
    TARVO_INSTANTIATE_STRIDED(content, 8) TARVO_INSTANTIATE_STRIDED(content, 12) \
    TARVO_INSTANTIATE_STRIDED(content, 16) TARVO_INSTANTIATE_STRIDED(content, 20)
// clang-format on
TARVO_INSTANTIATE_STRIDED_ROW(0)
TARVO_INSTANTIATE_STRIDED_ROW(1)
TARVO_INSTANTIATE_STRIDED_ROW(2)
#undef TARVO_INSTANTIATE_STRIDED_ROW
#undef TARVO_INSTANTIATE_STRIDED

#define TARVO_INSTANTIATE_SKIN(bones)                                                                                  \
    template void SkinVerticesKernel<bones, 0>(const Matrix4x4f*, const void*, const void*, const void*, void*);       \
    template void SkinVerticesKernel<bones, 1>(const Matrix4x4f*, const void*, const void*, const void*, void*);       \
    template void SkinVerticesKernel<bones, 2>(const Matrix4x4f*, const void*, const void*, const void*, void*);
TARVO_INSTANTIATE_SKIN(1)
TARVO_INSTANTIATE_SKIN(2)
TARVO_INSTANTIATE_SKIN(4)
#undef TARVO_INSTANTIATE_SKIN
