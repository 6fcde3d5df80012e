// Compression of a mesh into packed bit vectors, the record's checks and its decoding.
#include "Runtime/MeshData/CompressedMesh.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/MeshData/SharedMeshData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

const MeshCompressionBits kMeshCompressionBits[4] = {{0, 0, 0, 0}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

namespace
{
constexpr int kSkinWeightSteps = 31;
constexpr uint64_t kMaxVerticesWithoutData = 65536;
constexpr uint64_t kMaxIndicesWithoutData = 3 * 65536;

int TexCoordSetDimension(uint32_t uvInfo, int set)
{
    const uint32_t bits = (uvInfo >> (4 * set)) & 0xF;
    return (bits & 4) != 0 ? static_cast<int>(bits & 3) + 1 : 0;
}

// Items m_UV must hold for n vertices.
bool TexCoordItemsAgree(const CompressedMesh& m, uint64_t n)
{
    const uint64_t items = m.m_UV.m_NumItems;
    if (m.m_UVInfo == 0)
        return items == 0 || items == 2 * n || items == 4 * n;
    uint64_t expected = 0;
    for (int set = 0; set < 4; ++set)
        expected += static_cast<uint64_t>(TexCoordSetDimension(m.m_UVInfo, set)) * n;
    return items == expected;
}

bool IndicesBelow(const PackedIntVector& triangles, uint32_t n)
{
    if (triangles.m_NumItems == 0)
        return true;
    // Every value the bit size can hold is below n: nothing to decode.
    if (triangles.m_BitSize < 32 && (uint64_t(1) << triangles.m_BitSize) <= n)
        return true;
    dynamic_array<uint32_t> values(kMemTempAlloc);
    values.resize_uninitialized(triangles.m_NumItems);
    if (!triangles.UnpackInts(values.data()))
        return false;
    for (uint32_t v : values)
        if (v >= n)
            return false;
    return true;
}

void ReportCorruptCompressedMesh()
{
    ErrorString("Corrupt compressed mesh");
}

// The skin walk: weights in 31sts, a vertex ends when its weights reach 31 or after its third
// weight (the fourth then takes the rest and the next bone). False at the end of either list
// before the walk is done.
bool DecodeSkin(const dynamic_array<uint32_t>& weights, const dynamic_array<uint32_t>& bones, uint32_t n,
                dynamic_array<BoneInfluence, 16>& skin)
{
    skin.resize_initialized(n, BoneInfluence{{0, 0, 0, 0}, {0, 0, 0, 0}});
    uint32_t v = 0;
    int slot = 0;
    size_t j = 0;
    uint32_t total = 0;
    for (size_t k = 0; k < weights.size(); ++k)
    {
        if (v >= n || j >= bones.size())
            return false;
        BoneInfluence& influence = skin[v];
        influence.weight[slot] = static_cast<float>(static_cast<double>(weights[k]) / kSkinWeightSteps);
        influence.boneIndex[slot] = static_cast<int32_t>(bones[j++]);
        total += weights[k];
        if (total >= static_cast<uint32_t>(kSkinWeightSteps))
        {
            ++v;
            slot = 0;
            total = 0;
        }
        else if (slot == 2)
        {
            if (j >= bones.size())
                return false;
            influence.weight[3] = static_cast<float>(static_cast<double>(kSkinWeightSteps - total) / kSkinWeightSteps);
            influence.boneIndex[3] = static_cast<int32_t>(bones[j++]);
            ++v;
            slot = 0;
            total = 0;
        }
        else
            ++slot;
    }
    return true;
}

// Every index < n.
bool AllBelow(const uint16_t* indices, size_t count, uint32_t n)
{
    if (n > 0xFFFF)
        return true;
    if (n == 0)
        return count == 0;
    const uint16_t last = static_cast<uint16_t>(n - 1);
    size_t i = 0;
    uint32_t over = 0;
#if defined(__SSE2__)
    // Saturating index - (n - 1) is non-zero exactly for the indices past it.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(last));
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8)
        any = _mm_or_si128(any, _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), limit));
    over = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128()))) ^ 0xFFFFu;
#endif
    for (; i < count; ++i)
        over |= indices[i] > last ? 1u : 0u;
    return over == 0;
}

template <typename T> T* ChannelPointer(VertexData& data, int channel, int& stride)
{
    uint32_t s = 0;
    T* p = reinterpret_cast<T*>(data.GetChannelDataPointer(channel, 0, s));
    stride = static_cast<int>(s);
    return p;
}

// x, y and the sign of z of a unit vector; (x, y) normalised with z 0 when it is too long.
void RebuildUnitVector(float x, float y, bool positiveZ, float* out)
{
    float z2 = 1.0f - x * x - y * y;
    float z;
    if (z2 >= 0.0f)
        z = std::sqrt(z2);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0f)
        {
            x /= length;
            y /= length;
        }
        z = 0.0f;
    }
    out[0] = x;
    out[1] = y;
    out[2] = positiveZ ? z : -z;
}

// The z signs (and for tangents the w signs) of a block of vertices as bits, item k of the block
// in bit k: non-zero is positive. One-bit vectors, as stored, are copied 32 bits at a time; others
// are unpacked first.
class SignBlock
{
  public:
    SignBlock(const PackedIntVector& vector, int perVertex) : m_Vector(vector), m_PerVertex(perVertex) {}
    // Vertices [v0, v0 + count); count at most kMaxVertices.
    void Load(uint32_t v0, uint32_t count)
    {
        const uint64_t first = uint64_t(v0) * m_PerVertex;
        const uint32_t items = count * m_PerVertex;
        if (m_Vector.m_BitSize == 1)
        {
            for (uint32_t w = 0; w * 32 < items; ++w)
                m_Bits[w] = static_cast<uint32_t>(
                    LoadPackedBits(m_Vector.m_Data.data(), m_Vector.m_Data.size(), first + uint64_t(w) * 32));
            return;
        }
        std::fill(std::begin(m_Bits), std::end(m_Bits), 0u);
        uint32_t values[kMaxVertices * 2];
        if (m_Vector.UnpackInts(values, first, items))
            for (uint32_t k = 0; k < items; ++k)
                m_Bits[k >> 5] |= (values[k] != 0 ? 1u : 0u) << (k & 31);
    }
    // From bit 0 on: the items of block vertex v on; whole for four vertices when v is a multiple of 4.
    uint32_t Raw(uint32_t v) const
    {
        const uint32_t bit = v * m_PerVertex;
        return m_Bits[bit >> 5] >> (bit & 31);
    }
    bool One(uint32_t v, int which) const { return (Raw(v) >> which & 1u) != 0; }

    static constexpr uint32_t kMaxVertices = 240;

  private:
    const PackedIntVector& m_Vector;
    int m_PerVertex;
    uint32_t m_Bits[kMaxVertices * 2 / 32] = {};
};

inline void WriteTangentSign(uint8_t* out, int stride, uint32_t v, bool positive)
{
    const float w = positive ? 1.0f : -1.0f;
    std::memcpy(out + static_cast<size_t>(stride) * v + 12, &w, sizeof(w));
}

// RebuildUnitVector over vertices [first, n): (x, y) pairs from xy, the z sign (sign 0 of `signs`),
// three floats written at out + v * stride; WithW (tangents) adds a fourth, +1 or -1 by sign 1.
// Four vertices per SSE2 step, the same float operations in the same order (sqrt and division are
// exact in every form).
template <bool WithW>
void RebuildUnitVectors(const float* xy, const SignBlock& signs, uint32_t first, uint32_t n, uint8_t* out, int stride)
{
    uint32_t v = first; // a multiple of 4
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    // The z sign of lane j is bit j * (WithW ? 2 : 1) of the raw signs, w's the bit after it.
    const __m128i zLanes = WithW ? _mm_set_epi32(64, 16, 4, 1) : _mm_set_epi32(8, 4, 2, 1);
    const __m128i wLanes = _mm_set_epi32(128, 32, 8, 2);
    const size_t stride1 = static_cast<size_t>(stride);
    uint8_t* o = out + stride1 * v;
    for (; v + 4 <= n; v += 4, o += 4 * stride1)
    {
        const __m128 a = _mm_loadu_ps(xy + v * 2);     // x0 y0 x1 y1
        const __m128 b = _mm_loadu_ps(xy + v * 2 + 4); // x2 y2 x3 y3
        __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        __m128 y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 xx = _mm_mul_ps(x, x);
        const __m128 yy = _mm_mul_ps(y, y);
        const __m128 z2 = _mm_sub_ps(_mm_sub_ps(one, xx), yy);
        const __m128 inside = _mm_cmpge_ps(z2, zero);
        __m128 z = _mm_and_ps(inside, _mm_sqrt_ps(z2));
        if (_mm_movemask_ps(inside) != 0xF) [[unlikely]]
        {
            // Too long: (x, y) divided by its length where that is positive.
            const __m128 length = _mm_sqrt_ps(_mm_add_ps(xx, yy));
            const __m128 scale = _mm_andnot_ps(inside, _mm_cmpgt_ps(length, zero));
            x = _mm_or_ps(_mm_andnot_ps(scale, x), _mm_and_ps(scale, _mm_div_ps(x, length)));
            y = _mm_or_ps(_mm_andnot_ps(scale, y), _mm_and_ps(scale, _mm_div_ps(y, length)));
        }
        const __m128i raw = _mm_set1_epi32(static_cast<int>(signs.Raw(v)));
        const __m128 negative = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(raw, zLanes), _mm_setzero_si128()));
        z = _mm_xor_ps(z, _mm_and_ps(negative, signBit));
        const __m128 xy01 = _mm_unpacklo_ps(x, y);
        const __m128 xy23 = _mm_unpackhi_ps(x, y);
        if constexpr (WithW)
        {
            const __m128 negativeW = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(raw, wLanes), _mm_setzero_si128()));
            const __m128 w = _mm_or_ps(one, _mm_and_ps(negativeW, signBit));
            const __m128 zw01 = _mm_unpacklo_ps(z, w);
            const __m128 zw23 = _mm_unpackhi_ps(z, w);
            _mm_storel_pi(reinterpret_cast<__m64*>(o), xy01);
            _mm_storel_pi(reinterpret_cast<__m64*>(o + 8), zw01);
            _mm_storeh_pi(reinterpret_cast<__m64*>(o + stride1), xy01);
            _mm_storeh_pi(reinterpret_cast<__m64*>(o + stride1 + 8), zw01);
            _mm_storel_pi(reinterpret_cast<__m64*>(o + 2 * stride1), xy23);
            _mm_storel_pi(reinterpret_cast<__m64*>(o + 2 * stride1 + 8), zw23);
            _mm_storeh_pi(reinterpret_cast<__m64*>(o + 3 * stride1), xy23);
            _mm_storeh_pi(reinterpret_cast<__m64*>(o + 3 * stride1 + 8), zw23);
        }
        else
        {
            _mm_storel_pi(reinterpret_cast<__m64*>(o), xy01);
            _mm_store_ss(reinterpret_cast<float*>(o + 8), z);
            _mm_storeh_pi(reinterpret_cast<__m64*>(o + stride1), xy01);
            _mm_store_ss(reinterpret_cast<float*>(o + stride1 + 8), _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_storel_pi(reinterpret_cast<__m64*>(o + 2 * stride1), xy23);
            _mm_store_ss(reinterpret_cast<float*>(o + 2 * stride1 + 8), _mm_movehl_ps(z, z));
            _mm_storeh_pi(reinterpret_cast<__m64*>(o + 3 * stride1), xy23);
            _mm_store_ss(reinterpret_cast<float*>(o + 3 * stride1 + 8), _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
#endif
    for (; v < n; ++v)
    {
        RebuildUnitVector(xy[v * 2], xy[v * 2 + 1], signs.One(v, 0),
                          reinterpret_cast<float*>(out + static_cast<size_t>(stride) * v));
        if constexpr (WithW)
            WriteTangentSign(out, stride, v, signs.One(v, 1));
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__) && !defined(__AVX__)
#define TARVO_REBUILD_AVX 1
// The x and y of eight vertices from v on, in the lanes RebuildUnitVectorsAvx works in: vertices
// 0 1 4 5 | 2 3 6 7 (the order of in-lane shuffles). From decoded floats, (x, y) pairs:
struct FloatPairs
{
    const float* xy;
    __attribute__((target("avx"), always_inline)) inline void operator()(uint32_t v, __m256& x, __m256& y) const
    {
        const __m256 a = _mm256_loadu_ps(xy + v * 2);     // x0 y0 x1 y1 | x2 y2 x3 y3
        const __m256 b = _mm256_loadu_ps(xy + v * 2 + 8); // x4 y4 x5 y5 | x6 y6 x7 y7
        x = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        y = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
};
// From stored 8-bit items, converted as the decoder does (float(scale * q + start) in doubles).
struct BytePairs
{
    const uint8_t* bytes; // item 2v is vertex v's x, 2v + 1 its y
    double scale, start;
    __attribute__((target("avx"), always_inline)) inline void operator()(uint32_t v, __m256& x, __m256& y) const
    {
        const __m128i lanes = _mm_setr_epi8(0, 2, 8, 10, 4, 6, 12, 14, 1, 3, 9, 11, 5, 7, 13, 15);
        const __m128i q = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + v * 2)), lanes);
        const __m256d s = _mm256_set1_pd(scale), t = _mm256_set1_pd(start);
        const auto convert = [ s, t ](__m128i four) __attribute__((target("avx")))
        {
            return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(four)), s), t));
        };
        x = _mm256_set_m128(convert(_mm_srli_si128(q, 4)), convert(q));
        y = _mm256_set_m128(convert(_mm_srli_si128(q, 12)), convert(_mm_srli_si128(q, 8)));
    }
};

// RebuildUnitVectors eight vertices per AVX step from vertex `first` (a multiple of 8), for the
// processors that have it; the vertices done then (a multiple of 8).
template <bool WithW, class Pairs>
__attribute__((target("avx"))) uint32_t RebuildUnitVectorsAvx(Pairs pairs, const SignBlock& signs, uint32_t first,
                                                              uint32_t n, uint8_t* out, int stride)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    // Sign bit of each lane's vertex k: k (normals), 2k for z and 2k + 1 for w (tangents).
    constexpr int kVertex[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    int32_t zBits[8], wBits[8];
    for (int j = 0; j < 8; ++j)
    {
        zBits[j] = 1 << (kVertex[j] * (WithW ? 2 : 1));
        wBits[j] = 1 << (kVertex[j] * 2 + 1);
    }
    const __m256 zLanes = _mm256_loadu_ps(reinterpret_cast<const float*>(zBits));
    const __m256 wLanes = _mm256_loadu_ps(reinterpret_cast<const float*>(wBits));
    // All-ones in the lanes whose bit is clear: the masked bits, as exact small integers, equal 0.
    const auto clear = [&](__m256 raw, __m256 mask) __attribute__((target("avx")))
    {
        return _mm256_cmp_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(_mm256_and_ps(raw, mask))), zero, _CMP_EQ_OQ);
    };
    const size_t s = static_cast<size_t>(stride);
    uint32_t v = first;
    for (uint8_t* o = out + s * v; v + 8 <= n; v += 8, o += 8 * s)
    {
        __m256 x, y;
        pairs(v, x, y);
        const __m256 xx = _mm256_mul_ps(x, x);
        const __m256 yy = _mm256_mul_ps(y, y);
        const __m256 z2 = _mm256_sub_ps(_mm256_sub_ps(one, xx), yy);
        const __m256 inside = _mm256_cmp_ps(z2, zero, _CMP_GE_OQ);
        __m256 z = _mm256_and_ps(inside, _mm256_sqrt_ps(z2));
        if (_mm256_movemask_ps(inside) != 0xFF) [[unlikely]]
        {
            const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(xx, yy));
            const __m256 scale = _mm256_andnot_ps(inside, _mm256_cmp_ps(length, zero, _CMP_GT_OQ));
            x = _mm256_or_ps(_mm256_andnot_ps(scale, x), _mm256_and_ps(scale, _mm256_div_ps(x, length)));
            y = _mm256_or_ps(_mm256_andnot_ps(scale, y), _mm256_and_ps(scale, _mm256_div_ps(y, length)));
        }
        const __m256 raw = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(signs.Raw(v))));
        z = _mm256_xor_ps(z, _mm256_and_ps(clear(raw, zLanes), signBit));
        const __m256 xyA = _mm256_unpacklo_ps(x, y); // vertices 0 1 | 2 3
        const __m256 xyB = _mm256_unpackhi_ps(x, y); // vertices 4 5 | 6 7
        if constexpr (WithW)
        {
            // Whole tangents, 16 bytes each: x y z w of vertices 0 | 2, 1 | 3, 4 | 6 and 5 | 7.
            const __m256 w = _mm256_or_ps(one, _mm256_and_ps(clear(raw, wLanes), signBit));
            const __m256 zwA = _mm256_unpacklo_ps(z, w);
            const __m256 zwB = _mm256_unpackhi_ps(z, w);
            const auto put = [](uint8_t * to, uint8_t * toHigh, __m256 q) __attribute__((target("avx")))
            {
                _mm_storeu_ps(reinterpret_cast<float*>(to), _mm256_castps256_ps128(q));
                _mm_storeu_ps(reinterpret_cast<float*>(toHigh), _mm256_extractf128_ps(q, 1));
            };
            put(o, o + 2 * s, _mm256_shuffle_ps(xyA, zwA, _MM_SHUFFLE(1, 0, 1, 0)));
            put(o + s, o + 3 * s, _mm256_shuffle_ps(xyA, zwA, _MM_SHUFFLE(3, 2, 3, 2)));
            put(o + 4 * s, o + 6 * s, _mm256_shuffle_ps(xyB, zwB, _MM_SHUFFLE(1, 0, 1, 0)));
            put(o + 5 * s, o + 7 * s, _mm256_shuffle_ps(xyB, zwB, _MM_SHUFFLE(3, 2, 3, 2)));
        }
        else
        {
            const __m128 xy01 = _mm256_castps256_ps128(xyA), xy23 = _mm256_extractf128_ps(xyA, 1);
            const __m128 xy45 = _mm256_castps256_ps128(xyB), xy67 = _mm256_extractf128_ps(xyB, 1);
            const auto low = [](uint8_t * to, __m128 q) __attribute__((target("avx")))
            {
                _mm_storel_pi(reinterpret_cast<__m64*>(to), q);
            };
            const auto high = [](uint8_t * to, __m128 q) __attribute__((target("avx")))
            {
                _mm_storeh_pi(reinterpret_cast<__m64*>(to), q);
            };
            low(o, xy01);
            high(o + s, xy01);
            low(o + 2 * s, xy23);
            high(o + 3 * s, xy23);
            low(o + 4 * s, xy45);
            high(o + 5 * s, xy45);
            low(o + 6 * s, xy67);
            high(o + 7 * s, xy67);
            const __m128 z0145 = _mm256_castps256_ps128(z), z2367 = _mm256_extractf128_ps(z, 1);
            const auto lane = [](uint8_t * to, __m128 q, int k) __attribute__((target("avx")))
            {
                const int bits = k == 0   ? _mm_extract_ps(q, 0)
                                 : k == 1 ? _mm_extract_ps(q, 1)
                                 : k == 2 ? _mm_extract_ps(q, 2)
                                          : _mm_extract_ps(q, 3);
                std::memcpy(to, &bits, 4);
            };
            lane(o + 8, z0145, 0);
            lane(o + s + 8, z0145, 1);
            lane(o + 4 * s + 8, z0145, 2);
            lane(o + 5 * s + 8, z0145, 3);
            lane(o + 2 * s + 8, z2367, 0);
            lane(o + 3 * s + 8, z2367, 1);
            lane(o + 6 * s + 8, z2367, 2);
            lane(o + 7 * s + 8, z2367, 3);
        }
    }
    return v;
}
#endif

// Normals (WithW false) or tangents of the block's vertices [v0, v0 + n), their (x, y) from
// `vector`: eight at a time with AVX where the decoder uses it, 8-bit items straight from their
// bytes; the rest decoded into xy (2n floats) first.
template <bool WithW>
void RebuildBlock(const PackedFloatDecoder& decoder, const PackedFloatVector& vector, uint32_t v0, uint32_t n,
                  float* xy, const SignBlock& signs, uint8_t* out, int stride)
{
    uint32_t first = 0;
#if TARVO_REBUILD_AVX
    if (decoder.UsesWideVectors() && vector.m_BitSize == 8)
        first = RebuildUnitVectorsAvx<WithW>(
            BytePairs{vector.m_Data.data() + size_t(v0) * 2, decoder.Scale(), decoder.Start()}, signs, 0, n, out,
            stride);
#endif
    if (first == n)
        return;
    decoder.Decode(xy + size_t(first) * 2, 2, 8, (uint64_t(v0) + first) * 2, n - first);
#if TARVO_REBUILD_AVX
    if (decoder.UsesWideVectors())
        first = RebuildUnitVectorsAvx<WithW>(FloatPairs{xy}, signs, first, n, out, stride);
#endif
    RebuildUnitVectors<WithW>(xy, signs, first, n, out, stride);
}

// NormalizedFloatToByte on four components per vertex. SSE2: max with 0 first (NaN and negatives
// become 0), min with 1, then the same multiply, add and truncation.
void ColorsToBytes(const float* rgba, uint32_t n, uint8_t* out, int stride)
{
    uint32_t v = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    for (; v < n; ++v)
    {
        const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(rgba + v * 4), zero), one);
        const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, k255), half));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
        const int packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + static_cast<size_t>(stride) * v, &packed, 4);
    }
#endif
    for (; v < n; ++v)
        for (int k = 0; k < 4; ++k)
            out[static_cast<size_t>(stride) * v + k] = NormalizedFloatToByte(rgba[v * 4 + k]);
}
} // namespace

bool CompressedMesh::IsValid() const
{
    return HasConsistentCounts() && IndicesBelow(m_Triangles, m_Vertices.m_NumItems / 3);
}

bool CompressedMesh::HasConsistentCounts() const
{
    if (!m_Vertices.IsValid() || !m_UV.IsValid() || !m_Normals.IsValid() || !m_NormalSigns.IsValid() ||
        !m_Tangents.IsValid() || !m_TangentSigns.IsValid() || !m_FloatColors.IsValid() || !m_Weights.IsValid() ||
        !m_BoneIndices.IsValid() || !m_Triangles.IsValid())
        return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    const uint64_t n64 = n;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n64 || m_NormalSigns.m_NumItems != n64))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n64 || m_TangentSigns.m_NumItems != 2 * n64))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n64)
        return false;
    if (!TexCoordItemsAgree(*this, n64))
        return false;
    // A vector of bit size 0 holds no data, so its count is bounded by nothing stored: positions
    // all alike and indices all 0 only make sense for a few items, and the skin lists are bounded
    // by the vertices (at most 3 stored weights and 4 bones each).
    if (m_Vertices.m_BitSize == 0 && n64 > kMaxVerticesWithoutData)
        return false;
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems > kMaxIndicesWithoutData)
        return false;
    if (m_Weights.m_NumItems > 3 * n64 || m_BoneIndices.m_NumItems > 4 * n64)
        return false;
    return m_Triangles.m_NumItems <= 0xFFFFFFFFu / 2;
}

// ---- Compression ----

void CompressMesh(CompressedMesh& out, const SharedMeshData& data, int level)
{
    out = CompressedMesh();
    if (level < 1 || level > 3)
        return;
    const MeshCompressionBits& bits = kMeshCompressionBits[level];
    const VertexData& vertices = data.vertexData;
    const uint32_t n = vertices.GetVertexCount();
    const uint32_t mask = vertices.GetChannelMask();
    dynamic_array<float> floats(kMemTempAlloc);
    const auto extract = [&](int channel, int dimension)
    {
        floats.resize_uninitialized(static_cast<size_t>(n) * dimension);
        VertexData view;
        view.InitExternal(floats.data(), n, channel, kChannelFormatFloat, dimension);
        CopyVertexDataChannels(n, 1u << channel, vertices, view);
    };

    if (mask & (1u << kShaderChannelVertex))
    {
        extract(kShaderChannelVertex, 3);
        out.m_Vertices.PackFloats(floats.data(), 3, 12, static_cast<int>(n), bits.positions, false);
    }
    out.m_Triangles.PackInts(data.GetIndices(), data.GetIndexCount());

    dynamic_array<float> uv(kMemTempAlloc);
    for (int set = 0; set < 4; ++set)
    {
        const int channel = kShaderChannelTexCoord0 + set;
        if (!(mask & (1u << channel)))
            continue;
        const int dimension = vertices.GetChannel(channel).dimension;
        out.m_UVInfo |= static_cast<uint32_t>((dimension - 1) | 4) << (4 * set);
        extract(channel, dimension);
        uv.insert(uv.end(), floats.begin(), floats.end());
    }
    if (!uv.empty())
        out.m_UV.PackFloats(uv.data(), 1, 4, static_cast<int>(uv.size()), bits.texCoords, true);

    dynamic_array<uint32_t> signs(kMemTempAlloc);
    if (mask & (1u << kShaderChannelNormal))
    {
        extract(kShaderChannelNormal, 3);
        out.m_Normals.PackFloats(floats.data(), 2, 12, static_cast<int>(n), bits.normals, false);
        signs.resize_uninitialized(n);
        for (uint32_t v = 0; v < n; ++v)
            signs[v] = floats[v * 3 + 2] > 0.0f ? 1u : 0u;
        out.m_NormalSigns.PackInts(signs.data(), n);
    }
    if (mask & (1u << kShaderChannelTangent))
    {
        extract(kShaderChannelTangent, 4);
        out.m_Tangents.PackFloats(floats.data(), 2, 16, static_cast<int>(n), bits.normals, false);
        signs.resize_uninitialized(static_cast<size_t>(n) * 2);
        for (uint32_t v = 0; v < n; ++v)
        {
            signs[v * 2] = floats[v * 4 + 2] > 0.0f ? 1u : 0u;
            signs[v * 2 + 1] = floats[v * 4 + 3] > 0.0f ? 1u : 0u;
        }
        out.m_TangentSigns.PackInts(signs.data(), signs.size());
    }
    if (mask & (1u << kShaderChannelColor))
    {
        floats.resize_uninitialized(static_cast<size_t>(n) * 4);
        const VertexData& vd = vertices;
        if (vd.GetChannel(kShaderChannelColor).format == kChannelFormatColor &&
            vd.GetChannel(kShaderChannelColor).dimension >= 4)
        {
            uint32_t stride = 0;
            const uint8_t* p = vd.GetChannelDataPointer(kShaderChannelColor, 0, stride);
            for (uint32_t v = 0; v < n; ++v, p += stride)
                for (int c = 0; c < 4; ++c)
                    floats[v * 4 + c] = p[c] / 255.0f;
        }
        else
            extract(kShaderChannelColor, 4);
        out.m_FloatColors.PackFloats(floats.data(), 4, 16, static_cast<int>(n), bits.colors, false);
    }
    if (!data.skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneInfluence& influence : data.skin)
        {
            int last = 0;
            for (int i = 1; i < 4; ++i)
                if (influence.weight[i] != 0.0f)
                    last = i;
            uint32_t total = 0;
            for (int i = 0; i <= last && i < 3 && total <= 30; ++i)
            {
                const uint32_t w = static_cast<uint32_t>(influence.weight[i] * kSkinWeightSteps);
                weights.push_back(w);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[i]));
                total += w;
            }
            if (last <= 2 && total <= 30)
                weights.back() += kSkinWeightSteps - total;
            else if (last == 3 && total <= 30)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
        }
        out.m_Weights.PackInts(weights.data(), weights.size());
        out.m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

// ---- Decoding ----

bool MeshGeometry::Decompress(const CompressedMesh& m, bool wideVectors)
{
    // The indices are decoded once, here, and checked against the vertex count.
    const uint32_t n = m.m_Vertices.m_NumItems / 3;
    // Decoded straight into a buffer of the mesh's own kind, which replaces the mesh's.
    dynamic_array<uint8_t, 16> indexBytes(kMemVertexData);
    bool valid = m.HasConsistentCounts();
    if (valid)
    {
        indexBytes.resize_uninitialized(size_t(m.m_Triangles.m_NumItems) * 2);
        uint16_t* indices = reinterpret_cast<uint16_t*>(indexBytes.data());
        valid = m.m_Triangles.UnpackInts(indices) && AllBelow(indices, m.m_Triangles.m_NumItems, n);
    }
    if (!valid)
    {
        ReportCorruptCompressedMesh();
        return false;
    }

    // Everything that can still fail is decoded before the mesh changes.
    dynamic_array<BoneInfluence, 16> skin(kMemVertexData);
    if (m.m_Weights.m_NumItems != 0)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        weights.resize_uninitialized(m.m_Weights.m_NumItems);
        bones.resize_uninitialized(m.m_BoneIndices.m_NumItems);
        if (!m.m_Weights.UnpackInts(weights.data()) || !m.m_BoneIndices.UnpackInts(bones.data()) ||
            !DecodeSkin(weights, bones, n, skin))
        {
            ReportCorruptCompressedMesh();
            return false;
        }
    }

    UnshareMeshData();
    SharedMeshData& data = *m_Shared;
    data.indexBuffer.swap(indexBytes);
    data.skin.swap(skin);
    data.ClearSkinCaches();

    VertexChannelsLayout formats = kDefaultVertexChannelsLayout;
    uint32_t channels = 0;
    if (n > 0)
        channels |= 1u << kShaderChannelVertex;
    if (m.m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    int uvDimension[4] = {0, 0, 0, 0};
    if (m.m_UVInfo != 0)
    {
        for (int set = 0; set < 4; ++set)
            uvDimension[set] = TexCoordSetDimension(m.m_UVInfo, set);
    }
    else if (m.m_UV.m_NumItems != 0)
    {
        uvDimension[0] = 2;
        if (m.m_UV.m_NumItems == 4ull * n)
            uvDimension[1] = 2;
    }
    for (int set = 0; set < 4; ++set)
        if (uvDimension[set] != 0)
        {
            channels |= 1u << (kShaderChannelTexCoord0 + set);
            formats.channels[kShaderChannelTexCoord0 + set] = {kChannelFormatFloat,
                                                               static_cast<uint8_t>(uvDimension[set])};
        }
    if (m.m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    const bool hasColors = m.m_FloatColors.m_NumItems != 0;
    const bool floatColors =
        hasColors && (m.m_FloatColors.m_Start < 0.0f || m.m_FloatColors.m_Start + m.m_FloatColors.m_Range > 1.0f);
    if (hasColors)
    {
        channels |= 1u << kShaderChannelColor;
        if (floatColors)
            formats.channels[kShaderChannelColor].format = kChannelFormatFloat;
    }
    // Every channel of every vertex is written below: the block is not zeroed first.
    VertexData& vertices = data.vertexData;
    const bool laidOut = vertices.ResizeForOverwrite(n, channels, GetStreamLayout(), formats);
    m_StateFlags = (m_StateFlags | kMeshVertexDataDirty) & ~kMeshDeviceColorOrder;
    if (!laidOut || vertices.GetVertexCount() != n)
        return false; // the layout was refused (logged)

    // Vertices are decoded a block at a time, every channel of a block before the next block, so
    // each part of the vertex data is written while it is in the cache.
    struct Channel
    {
        uint8_t* data = nullptr;
        int stride = 0;
    };
    const auto channel = [&](int index)
    {
        Channel c;
        c.data = ChannelPointer<uint8_t>(vertices, index, c.stride);
        return c;
    };
    const Channel positions = n > 0 ? channel(kShaderChannelVertex) : Channel();
    const Channel normals = m.m_Normals.m_NumItems != 0 ? channel(kShaderChannelNormal) : Channel();
    const Channel tangents = m.m_Tangents.m_NumItems != 0 ? channel(kShaderChannelTangent) : Channel();
    const Channel colors = hasColors ? channel(kShaderChannelColor) : Channel();
    Channel texCoords[4];
    uint64_t texCoordFirst[4] = {0, 0, 0, 0};
    uint64_t uvItem = 0;
    for (int set = 0; set < 4; ++set)
        if (uvDimension[set] != 0)
        {
            texCoords[set] = channel(kShaderChannelTexCoord0 + set);
            texCoordFirst[set] = uvItem;
            uvItem += static_cast<uint64_t>(uvDimension[set]) * n;
        }
    const PackedFloatDecoder::Width width =
        wideVectors ? PackedFloatDecoder::Width::kWidest : PackedFloatDecoder::Width::kBaseline;
    const PackedFloatDecoder positionDecoder(m.m_Vertices, positions.data ? size_t(n) * 3 : 0, width);
    const PackedFloatDecoder uvDecoder(m.m_UV, static_cast<size_t>(uvItem), width);
    const PackedFloatDecoder normalDecoder(m.m_Normals, normals.data ? size_t(n) * 2 : 0, width);
    const PackedFloatDecoder tangentDecoder(m.m_Tangents, tangents.data ? size_t(n) * 2 : 0, width);
    PackedFloatDecoder colorDecoder(m.m_FloatColors, colors.data ? size_t(n) * 4 : 0, width);
    const bool colorBytes = colors.data && !floatColors && colorDecoder.PrepareBytes(&NormalizedFloatToByte);
    SignBlock normalSigns(m.m_NormalSigns, 1);
    SignBlock tangentSigns(m.m_TangentSigns, 2);

    constexpr uint32_t kBlock = SignBlock::kMaxVertices;
    float xy[kBlock * 2];
    float rgba[kBlock * 4];
    for (uint32_t v0 = 0; v0 < n; v0 += kBlock)
    {
        const uint32_t count = std::min(kBlock, n - v0);
        const auto at = [v0](const Channel& c) { return c.data + static_cast<size_t>(c.stride) * v0; };
        if (positions.data)
            positionDecoder.Decode(reinterpret_cast<float*>(at(positions)), 3, positions.stride, uint64_t(v0) * 3,
                                   count);
        for (int set = 0; set < 4; ++set)
            if (uvDimension[set] != 0)
                uvDecoder.Decode(reinterpret_cast<float*>(at(texCoords[set])), uvDimension[set], texCoords[set].stride,
                                 texCoordFirst[set] + uint64_t(v0) * uvDimension[set], count);
        if (normals.data)
        {
            normalSigns.Load(v0, count);
            RebuildBlock<false>(normalDecoder, m.m_Normals, v0, count, xy, normalSigns, at(normals), normals.stride);
        }
        if (tangents.data)
        {
            tangentSigns.Load(v0, count);
            RebuildBlock<true>(tangentDecoder, m.m_Tangents, v0, count, xy, tangentSigns, at(tangents),
                               tangents.stride);
        }
        if (colorBytes)
            colorDecoder.DecodeBytes(at(colors), colors.stride, uint64_t(v0) * 4, count);
        else if (colors.data)
        {
            colorDecoder.Decode(rgba, 4, 16, uint64_t(v0) * 4, count);
            if (floatColors)
                for (uint32_t v = 0; v < count; ++v)
                    std::memcpy(at(colors) + static_cast<size_t>(colors.stride) * v, &rgba[v * 4], 16);
            else
                ColorsToBytes(rgba, count, at(colors), colors.stride);
        }
    }
    if (hasColors && !floatColors)
        ApplyDeviceColorOrder(true);
    return true;
}
