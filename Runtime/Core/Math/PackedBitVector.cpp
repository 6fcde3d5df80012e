// In this file: floats; integers; quaternions.

#include "Runtime/Core/Math/PackedBitVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{
// Appends values of a fixed width to a zeroed byte array.
class BitWriter
{
  public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        if (bits == 0)
            return;
        uint64_t v = bits == 32 ? value : (value & ((1u << bits) - 1u));
        int left = bits;
        while (left > 0)
        {
            const int used = static_cast<int>(m_Bit & 7);
            const int take = std::min(8 - used, left);
            m_Data[m_Bit >> 3] |= static_cast<uint8_t>((v & ((1u << take) - 1u)) << used);
            v >>= take;
            left -= take;
            m_Bit += static_cast<uint64_t>(take);
        }
    }

  private:
    uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// Reads values of a fixed width; callers check that the data holds them. A value of up to 32 bits
// spans at most five bytes: one 8-byte load where the data goes on that far, else byte by byte
// (never past the data's end).
class BitReader
{
  public:
    BitReader(const uint8_t* data, size_t size, uint64_t firstBit) : m_Data(data), m_Size(size), m_Bit(firstBit) {}
    uint32_t Read(int bits)
    {
        if (bits == 0)
            return 0;
        const uint64_t at = m_Bit >> 3;
        const int shift = static_cast<int>(m_Bit & 7);
        uint64_t v = 0;
        if (at + 8 <= m_Size)
            memcpy(&v, m_Data + at, 8);
        else
        {
            const int bytes = (shift + bits + 7) >> 3;
            for (int i = 0; i < bytes; ++i)
                v |= static_cast<uint64_t>(m_Data[at + i]) << (8 * i);
        }
        m_Bit += static_cast<uint64_t>(bits);
        return static_cast<uint32_t>((v >> shift) & ((uint64_t(1) << bits) - 1));
    }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Bit;
};

uint32_t MaxValue(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

int SignificantBits(uint32_t v)
{
    return v == 0 ? 0 : 32 - __builtin_clz(v);
}

// q = trunc(m * clamp(t, 0, 1) + 0.5) in 32-bit floats; NaN (an infinite slope) packs as 0.
uint32_t QuantizeUnit(float t, uint32_t m)
{
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        t = 1.0f;
    const float q = static_cast<float>(m) * t + 0.5f;
    return q >= static_cast<float>(m) ? m : static_cast<uint32_t>(q);
}

template <typename T> void PackIntegers(PackedIntVector& v, const T* values, size_t count)
{
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    const int bits = SignificantBits(largest);
    v.m_NumItems = static_cast<uint32_t>(count);
    v.m_BitSize = static_cast<uint8_t>(bits);
    v.m_Data.clear();
    v.m_Data.resize(static_cast<size_t>(PackedByteCount(count, static_cast<uint64_t>(bits))), 0);
    BitWriter writer(v.m_Data.data());
    for (size_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

// Items j of one load, with constant shifts (unrolled: the loop form kept a variable shift). With a
// table, each item is replaced by its entry.
template <int B, typename Out, int... J>
inline void SplitLoad(uint64_t v, Out* out, const Out* table, std::integer_sequence<int, J...>)
{
    constexpr uint64_t kMask = (uint64_t(1) << B) - 1;
    if constexpr (std::is_same_v<Out, float>)
        ((out[J] = table[(v >> (J * B)) & kMask]), ...);
    else
        ((out[J] = static_cast<uint32_t>((v >> (J * B)) & kMask)), ...);
}

// Runs of B-bit items. Each 8-byte load serves as many items as fit in its 57 usable bits (the
// first item may start up to 7 bits in), with constant shifts; loads stay inside the data, the
// items after the last whole load go through BitReader. Floats: table[item] (2^B entries).
template <int B, typename Out>
void ExtractItems(const uint8_t* data, size_t size, uint64_t bit, size_t count, const Out* table, Out* out)
{
    constexpr bool Mapped = std::is_same_v<Out, float>;
    if constexpr (B == 0)
    {
        std::fill(out, out + count, Mapped ? table[0] : Out(0));
    }
    else
    {
        constexpr int kPerLoad = 57 / B < 16 ? 57 / B : 16;
        size_t k = 0;
        if (size >= 8)
        {
            // A load at bit b stays inside the data while b < (size - 7) * 8.
            const uint64_t limit = (static_cast<uint64_t>(size) - 7) * 8;
            while (k + kPerLoad <= count && bit < limit)
            {
                uint64_t v;
                std::memcpy(&v, data + (bit >> 3), 8);
                v >>= (bit & 7);
                SplitLoad<B, Out>(v, out + k, table, std::make_integer_sequence<int, static_cast<int>(kPerLoad)>());
                k += kPerLoad;
                bit += static_cast<uint64_t>(kPerLoad) * B;
            }
        }
        BitReader reader(data, size, bit);
        for (; k < count; ++k)
        {
            const uint32_t q = reader.Read(B);
            if constexpr (Mapped)
                out[k] = table[q];
            else
                out[k] = q;
        }
    }
}

// Chunks [0, count) of `step` bits from `bit` on whose 8-byte load stays inside `size` bytes.
inline size_t ChunksLoadedWhole(size_t size, uint64_t bit, uint64_t step, size_t count)
{
    if (size < 8 || (bit >> 3) > size - 8)
        return 0;
    // Chunk c loads whole while bit + c * step < (size - 7) * 8.
    const uint64_t room = (static_cast<uint64_t>(size) - 7) * 8 - bit;
    return static_cast<size_t>(std::min<uint64_t>(count, (room + step - 1) / step));
}

// Chunks of N items of B bits, N * B <= 57: one 8-byte load serves as many chunks as fit in its 57
// usable bits (byte by byte at the data's end), each item replaced by its table entry, the chunk
// written at out + c * stride.
template <int B, int N>
void DecodeMappedChunks(const uint8_t* data, size_t size, uint64_t bit, size_t count, const float* table, char* out,
                        int stride)
{
    constexpr uint64_t kStep = uint64_t(N) * B;
    constexpr uint64_t kMask = (uint64_t(1) << B) - 1;
    constexpr size_t kPerLoad = std::min<size_t>(4, 57 / kStep);
    // Entries are copied as bits, straight to the output.
    const auto write = [table]<int... J>(uint64_t v, char* to, std::integer_sequence<int, J...>)
    {
        (std::memcpy(to + 4 * J, table + ((v >> (J * B)) & kMask), 4), ...);
    };
    const auto writeLoad = [&]<int... K>(uint64_t v, std::integer_sequence<int, K...>)
    {
        (write(v >> (K * kStep), out + K * stride, std::make_integer_sequence<int, N>()), ...);
    };
    const size_t whole = ChunksLoadedWhole(size, bit, kStep, count);
    size_t c = 0;
    for (; c + kPerLoad <= whole; c += kPerLoad, bit += kPerLoad * kStep, out += kPerLoad * stride)
    {
        uint64_t v;
        std::memcpy(&v, data + (bit >> 3), 8);
        writeLoad(v >> (bit & 7), std::make_integer_sequence<int, static_cast<int>(kPerLoad)>());
    }
    for (; c < count; ++c, bit += kStep, out += stride)
        write(LoadPackedBits(data, size, bit), out, std::make_integer_sequence<int, N>());
}

// The same for bytes: four items per chunk, packed into four bytes. With 2 * B <= 12 the table is
// indexed by pairs of items (two bytes per entry), else by single items.
template <int B>
void DecodeMappedBytes(const uint8_t* data, size_t size, uint64_t bit, size_t count, const uint8_t* table, char* out,
                       int stride)
{
    constexpr uint64_t kStep = uint64_t(4) * B;
    const auto pack = [table](uint64_t v)
    {
        if constexpr (2 * B <= 12)
        {
            constexpr uint64_t kPair = (uint64_t(1) << (2 * B)) - 1;
            uint16_t lo, hi;
            std::memcpy(&lo, table + 2 * (v & kPair), 2);
            std::memcpy(&hi, table + 2 * ((v >> (2 * B)) & kPair), 2);
            return uint32_t(lo) | uint32_t(hi) << 16;
        }
        else
        {
            constexpr uint64_t kMask = (uint64_t(1) << B) - 1;
            return uint32_t(table[v & kMask]) | uint32_t(table[(v >> B) & kMask]) << 8 |
                   uint32_t(table[(v >> (2 * B)) & kMask]) << 16 | uint32_t(table[(v >> (3 * B)) & kMask]) << 24;
        }
    };
    // As many chunks per load as fit in its 57 usable bits.
    constexpr size_t kPerLoad = std::min<size_t>(4, 57 / kStep);
    const auto put = [](char* to, uint32_t packed) { std::memcpy(to, &packed, 4); };
    const auto packLoad = [&]<int... K>(uint64_t v, std::integer_sequence<int, K...>)
    {
        (put(out + K * stride, pack(v >> (K * kStep))), ...);
    };
    const size_t whole = ChunksLoadedWhole(size, bit, kStep, count);
    size_t c = 0;
    for (; c + kPerLoad <= whole; c += kPerLoad, bit += kPerLoad * kStep, out += kPerLoad * stride)
    {
        uint64_t v;
        std::memcpy(&v, data + (bit >> 3), 8);
        packLoad(v >> (bit & 7), std::make_integer_sequence<int, static_cast<int>(kPerLoad)>());
    }
    for (; c < count; ++c, bit += kStep, out += stride)
    {
        const uint32_t packed = pack(LoadPackedBits(data, size, bit));
        std::memcpy(out, &packed, 4);
    }
}

using MappedChunkFunction = void (*)(const uint8_t*, size_t, uint64_t, size_t, const float*, char*, int);
using MappedByteFunction = void (*)(const uint8_t*, size_t, uint64_t, size_t, const uint8_t*, char*, int);
constexpr int kMaxTableBits = 16;

template <int N, size_t... B> constexpr auto MakeChunkTable(std::index_sequence<B...>)
{
    return std::array<MappedChunkFunction, sizeof...(B)>{
        (B == 0 || N * B > 57) ? nullptr : &DecodeMappedChunks<(B == 0 || N * B > 57 ? 1 : static_cast<int>(B)), N>...};
}
template <size_t... B> constexpr auto MakeByteTable(std::index_sequence<B...>)
{
    return std::array<MappedByteFunction, sizeof...(B)>{
        (B == 0 || 4 * B > 57) ? nullptr : &DecodeMappedBytes<(B == 0 || 4 * B > 57 ? 1 : static_cast<int>(B))>...};
}
using TableBits = std::make_index_sequence<kMaxTableBits + 1>;
// [items per chunk - 1][bits]; null where the chunk does not fit one load.
const std::array<MappedChunkFunction, kMaxTableBits + 1> kMappedChunks[4] = {
    MakeChunkTable<1>(TableBits()), MakeChunkTable<2>(TableBits()), MakeChunkTable<3>(TableBits()),
    MakeChunkTable<4>(TableBits())};
constexpr auto kMappedBytes = MakeByteTable(TableBits());

template <typename Out> using ExtractFunction = void (*)(const uint8_t*, size_t, uint64_t, size_t, const Out*, Out*);

template <typename Out, size_t... B> constexpr auto MakeExtractTable(std::index_sequence<B...>)
{
    return std::array<ExtractFunction<Out>, sizeof...(B)>{&ExtractItems<static_cast<int>(B), Out>...};
}
constexpr auto kExtract = MakeExtractTable<uint32_t>(std::make_index_sequence<33>());
constexpr auto kExtractMapped = MakeExtractTable<float>(std::make_index_sequence<PackedFloatVector::kMaxBitSize + 1>());

// Items are decoded a block at a time so the intermediate values stay in the first-level cache.
constexpr size_t kBlockItems = 240; // a multiple of 1, 2, 3 and 4

template <typename T> bool UnpackIntegers(const PackedIntVector& v, T* out, uint64_t first, uint64_t items)
{
    if (!v.IsValid() || first > v.m_NumItems || items > v.m_NumItems - first)
        return false;
    const ExtractFunction<uint32_t> extract = kExtract[v.m_BitSize];
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (v.m_BitSize == 8 * sizeof(T))
    {
        // Items of the output's width are its little-endian bytes.
        if (items != 0)
            std::memcpy(out, v.m_Data.data() + first * sizeof(T), items * sizeof(T));
        return true;
    }
#endif
    if constexpr (std::is_same_v<T, uint32_t>)
        extract(v.m_Data.data(), v.m_Data.size(), first * v.m_BitSize, items, nullptr, out);
    else
    {
        uint32_t block[kBlockItems];
        for (size_t done = 0; done < items; done += kBlockItems)
        {
            const size_t count = std::min<size_t>(kBlockItems, items - done);
            extract(v.m_Data.data(), v.m_Data.size(), (first + done) * v.m_BitSize, count, nullptr, block);
            for (size_t i = 0; i < count; ++i)
                out[done + i] = static_cast<T>(block[i]);
        }
    }
    return true;
}

// values[i] = float(scale * q[i] + start), computed in doubles; q below 2^24, so the signed
// conversion is exact. Two doubles per SSE2 step round exactly as the scalar form.
void DequantizeBlock(const uint32_t* q, size_t count, double scale, double start, float* values)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128d scale2 = _mm_set1_pd(scale);
    const __m128d start2 = _mm_set1_pd(start);
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(v), scale2), start2);
        const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), scale2), start2);
        _mm_storeu_ps(values + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    }
#endif
    for (; i < count; ++i)
        values[i] = static_cast<float>(scale * static_cast<double>(static_cast<int32_t>(q[i])) + start);
}

// Items of 8 or 16 bits start on a byte: they are widened from the stored bytes in place of an
// extraction, then converted as DequantizeBlock does (same bits), four per step. The conversion of
// four items comes in two widths: two doubles per SSE2 operation, or four per AVX operation where
// the processor has it (DequantizeWidth).
#if defined(__SSE2__)
#define TARVO_PACKED_SSE2 1
struct ConvertFourSse2
{
    __m128d scale, start;
    ConvertFourSse2(double s, double t) : scale(_mm_set1_pd(s)), start(_mm_set1_pd(t)) {}
    __m128 operator()(__m128i q) const
    {
        const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(q), scale), start);
        const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(q, 0xEE)), scale), start);
        return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    }
};
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX__)
#define TARVO_PACKED_AVX_DISPATCH 1
struct ConvertFourAvx
{
    __m256d scale, start;
    __attribute__((target("avx"))) ConvertFourAvx(double s, double t)
        : scale(_mm256_set1_pd(s)), start(_mm256_set1_pd(t))
    {
    }
    __attribute__((target("avx"))) __m128 operator()(__m128i q) const
    {
        return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(q), scale), start));
    }
};
#endif

// Items k .. k + 3 as 32-bit integers: of 8 or 16 bits reading their bytes alone, of up to 14 bits
// from one 8-byte load at item k's byte (the caller keeps it inside the data).
template <int B> inline __attribute__((always_inline)) __m128i LoadFourItems(const uint8_t* bytes, uint64_t k)
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (B != 8 && B != 16)
    {
        static_assert(B >= 1 && 4 * B <= 57);
        const uint64_t bit = k * B;
        uint64_t v;
        std::memcpy(&v, bytes + (bit >> 3), 8);
        v >>= (bit & 7);
        // Lanes v, v >> B, v >> 2B, v >> 3B as 64-bit pairs; their low halves, masked.
        const __m128i near = _mm_set_epi64x(static_cast<long long>(v >> B), static_cast<long long>(v));
        const __m128i far = _mm_srli_epi64(near, 2 * B);
        const __m128i q =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(near), _mm_castsi128_ps(far), _MM_SHUFFLE(2, 0, 2, 0)));
        return _mm_and_si128(q, _mm_set1_epi32((1 << B) - 1));
    }
    else if constexpr (B == 8)
    {
        int32_t raw;
        std::memcpy(&raw, bytes + k, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(raw), zero), zero);
    }
    else
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 2 * k)), zero);
}

template <int B, class Convert>
inline __attribute__((always_inline)) size_t DequantizeAlignedSteps(const uint8_t* bytes, size_t count,
                                                                    const Convert& convert, float* values)
{
    const __m128i zero = _mm_setzero_si128();
    constexpr size_t kPerLoad = 128 / B;
    size_t i = 0;
    for (; i + kPerLoad <= count; i += kPerLoad)
    {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * (B / 8)));
        if constexpr (B == 8)
        {
            const __m128i lo = _mm_unpacklo_epi8(raw, zero);
            const __m128i hi = _mm_unpackhi_epi8(raw, zero);
            _mm_storeu_ps(values + i, convert(_mm_unpacklo_epi16(lo, zero)));
            _mm_storeu_ps(values + i + 4, convert(_mm_unpackhi_epi16(lo, zero)));
            _mm_storeu_ps(values + i + 8, convert(_mm_unpacklo_epi16(hi, zero)));
            _mm_storeu_ps(values + i + 12, convert(_mm_unpackhi_epi16(hi, zero)));
        }
        else
        {
            _mm_storeu_ps(values + i, convert(_mm_unpacklo_epi16(raw, zero)));
            _mm_storeu_ps(values + i + 4, convert(_mm_unpackhi_epi16(raw, zero)));
        }
    }
    return i;
}

// Four chunks of N (2 or 3) items from their items in order (a, b and for N 3 d) to out + c * stride.
template <int N>
inline __attribute__((always_inline)) void StoreFourChunks(__m128 a, __m128 b, __m128 d, char* out, size_t stride)
{
    if constexpr (N == 2)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(out), a);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + stride), a);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * stride), b);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + 3 * stride), b);
    }
    else
    {
        // a = x0 y0 z0 x1, b = y1 z1 x2 y2, d = z2 x3 y3 z3
        _mm_storel_pi(reinterpret_cast<__m64*>(out), a);
        _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(a, a));
        _mm_store_ss(reinterpret_cast<float*>(out + stride), _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + stride + 4), b);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + 2 * stride), b);
        _mm_store_ss(reinterpret_cast<float*>(out + 2 * stride + 8), d);
        _mm_store_ss(reinterpret_cast<float*>(out + 3 * stride), _mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + 3 * stride + 4), d);
    }
}

// Four chunks of N (2 or 3) items per step, written at out + c * stride; the chunks done. Items of
// 8 or 16 bits: `bytes` holds the first item, firstItem and loadLimit are unused. Others: item
// firstItem + i of the vector at `bytes`, and a step runs while its last load starts below bit
// loadLimit.
template <int B, int N, class Convert>
inline __attribute__((always_inline)) size_t DequantizeChunkSteps(const uint8_t* bytes, uint64_t firstItem,
                                                                  uint64_t loadLimit, size_t chunks,
                                                                  const Convert& convert, char* out, size_t stride)
{
    size_t c = 0;
    for (; c + 4 <= chunks; c += 4, out += 4 * stride)
    {
        const uint64_t k = firstItem + c * N;
        if constexpr (B != 8 && B != 16)
            if ((k + 4 * (N - 1)) * B >= loadLimit)
                break;
        const __m128 a = convert(LoadFourItems<B>(bytes, k));
        const __m128 b = convert(LoadFourItems<B>(bytes, k + 4));
        StoreFourChunks<N>(a, b, N == 3 ? convert(LoadFourItems<B>(bytes, k + 8)) : a, out, stride);
    }
    return c;
}

#if TARVO_PACKED_AVX_DISPATCH
template <int B>
__attribute__((target("avx"))) size_t DequantizeAlignedAvx(const uint8_t* bytes, size_t count, double scale,
                                                           double start, float* values)
{
    return DequantizeAlignedSteps<B>(bytes, count, ConvertFourAvx(scale, start), values);
}

// Items of B bits spread into 16-bit lanes from one 16-byte load: lane j takes the two bytes that
// hold item j (an item of up to 10 bits, or of 12, lies within two bytes wherever the stream puts
// it), a multiply moves the item to the lane's top bits and a shift brings it down. By the bit the
// first item starts at in the load's first byte; lanes 8-15 (items 8-15) serve items of up to 7 bits.
struct SpreadMasks
{
    uint8_t shuffle[32];
    uint16_t multiply[16];
};
template <int B> constexpr std::array<SpreadMasks, 8> MakeSpreadMasks()
{
    std::array<SpreadMasks, 8> all{};
    for (int offset = 0; offset < 8; ++offset)
        for (int j = 0; j < 16; ++j)
        {
            const int bit = offset + j * B;
            const int byte = bit >> 3;
            const int shift = 16 - B - (bit & 7);
            const bool fits = byte + 1 < 16 && shift >= 0;
            all[offset].shuffle[2 * j] = static_cast<uint8_t>(fits ? byte : 0x80);
            all[offset].shuffle[2 * j + 1] = static_cast<uint8_t>(fits ? byte + 1 : 0x80);
            all[offset].multiply[j] = static_cast<uint16_t>(fits ? 1u << shift : 0u);
        }
    return all;
}
template <int B> constexpr std::array<SpreadMasks, 8> kSpreadMasks = MakeSpreadMasks<B>();
template <int B> constexpr bool kSpreads = B != 8 && (B <= 10 || B == 12);

template <int B>
__attribute__((target("avx"), always_inline)) inline __m128i SpreadItems(__m128i raw, __m128i shuffle, __m128i multiply)
{
    return _mm_srli_epi16(_mm_mullo_epi16(_mm_shuffle_epi8(raw, shuffle), multiply), 16 - B);
}

// Strided chunks of N (2 or 3) items of B bits (kSpreads) eight items per load: four chunks a step
// for N 2, eight for 3. Eight items span whole bytes, so every load starts at the same bit of its
// byte. The chunks done; a step runs while its last 16-byte load starts below bit loadLimit - 64.
template <int B, int N>
__attribute__((target("avx"))) size_t DequantizeSpreadChunksAvx(const uint8_t* bytes, uint64_t firstItem,
                                                                uint64_t loadLimit, size_t chunks,
                                                                const ConvertFourAvx& convert, char* out, size_t stride)
{
    constexpr uint64_t kLoads = N == 2 ? 1 : 3;
    constexpr size_t kChunks = kLoads * 8 / N;
    uint64_t bit = firstItem * B;
    const SpreadMasks& masks = kSpreadMasks<B>[bit & 7];
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks.shuffle));
    const __m128i multiply = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks.multiply));
    const __m128i zero = _mm_setzero_si128();
    const auto eight = [&](const uint8_t* at, __m128& lo, __m128& hi) __attribute__((target("avx")))
    {
        const __m128i q = SpreadItems<B>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), shuffle, multiply);
        lo = convert(_mm_unpacklo_epi16(q, zero));
        hi = convert(_mm_unpackhi_epi16(q, zero));
    };
    // Step i's last load starts at bit + i * kStepBits + (kLoads - 1) * 8B.
    constexpr uint64_t kStepBits = kLoads * 8 * B;
    const uint64_t lastLoad = bit + (kLoads - 1) * 8 * B + 64;
    const size_t steps = lastLoad >= loadLimit
                             ? 0
                             : std::min<size_t>(chunks / kChunks, (loadLimit - lastLoad + kStepBits - 1) / kStepBits);
    const uint8_t* at = bytes + (bit >> 3);
    const uint8_t* const end = at + steps * kLoads * B;
    for (; at != end; at += kLoads * B, out += kChunks * stride)
    {
        __m128 a, b;
        eight(at, a, b);
        if constexpr (N == 2)
            StoreFourChunks<2>(a, b, a, out, stride);
        else
        {
            __m128 d, e, f, g;
            eight(at + B, d, e);
            eight(at + 2 * B, f, g);
            StoreFourChunks<3>(a, b, d, out, stride);
            StoreFourChunks<3>(e, f, g, out + 4 * stride, stride);
        }
    }
    return steps * kChunks;
}

template <int B, int N>
__attribute__((target("avx"))) size_t DequantizeChunksAvx(const uint8_t* bytes, uint64_t firstItem, uint64_t loadLimit,
                                                          size_t chunks, double scale, double start, char* out,
                                                          size_t stride)
{
    const ConvertFourAvx convert(scale, start);
    size_t c = 0;
    if constexpr (kSpreads<B>)
        c = DequantizeSpreadChunksAvx<B, N>(bytes, firstItem, loadLimit, chunks, convert, out, stride);
    // The chunks past the last 16-byte load, by 8-byte loads.
    return c + DequantizeChunkSteps<B, N>(bytes, firstItem + c * N, loadLimit, chunks - c, convert, out + c * stride,
                                          stride);
}

// Bytes of four-item chunks of B (1-6) bits, four chunks (16 items, 2B bytes) per 16-byte load,
// each item through `table` (64 entries) by in-register lookups: on its low four bits, then blends
// by the fifth and sixth. The chunks done; loads stay inside the data.
template <int B>
__attribute__((target("avx"))) size_t DecodeSpreadBytesAvx(const uint8_t* data, size_t size, uint64_t bit, size_t count,
                                                           const uint8_t* table, char* out, int stride)
{
    static_assert(B >= 1 && B <= 6);
    if (size < 16)
        return 0;
    // A 16-byte load at bit b stays inside while b < limit.
    const uint64_t limit = (static_cast<uint64_t>(size) - 15) * 8;
    const SpreadMasks& masks = kSpreadMasks<B>[bit & 7];
    const auto load = [](const void* p) __attribute__((target("avx")))
    {
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
    };
    const __m128i shuffleLo = load(masks.shuffle), shuffleHi = load(masks.shuffle + 16);
    const __m128i multiplyLo = load(masks.multiply), multiplyHi = load(masks.multiply + 8);
    const __m128i t0 = load(table), t1 = load(table + 16), t2 = load(table + 32), t3 = load(table + 48);
    const __m128i lowFour = _mm_set1_epi8(15);
    const size_t step = static_cast<size_t>(stride);
    // Step i loads at bit + i * 16B.
    const size_t steps = bit >= limit ? 0 : std::min<size_t>(count / 4, (limit - bit + 16 * B - 1) / (16 * B));
    const uint8_t* at = data + (bit >> 3);
    const uint8_t* const end = at + steps * 2 * B;
    for (; at != end; at += 2 * B, out += 4 * step)
    {
        const __m128i raw = load(at);
        const __m128i q =
            _mm_packus_epi16(SpreadItems<B>(raw, shuffleLo, multiplyLo), SpreadItems<B>(raw, shuffleHi, multiplyHi));
        __m128i bytes;
        if constexpr (B <= 4)
            bytes = _mm_shuffle_epi8(t0, q);
        else
        {
            // Blends take each byte's top bit: bit 4 (and 5) of the item shifted there.
            const __m128i i = _mm_and_si128(q, lowFour);
            const __m128i fifth = _mm_slli_epi16(q, 3);
            bytes = _mm_blendv_epi8(_mm_shuffle_epi8(t0, i), _mm_shuffle_epi8(t1, i), fifth);
            if constexpr (B == 6)
                bytes = _mm_blendv_epi8(bytes, _mm_blendv_epi8(_mm_shuffle_epi8(t2, i), _mm_shuffle_epi8(t3, i), fifth),
                                        _mm_slli_epi16(q, 2));
        }
        const int b0 = _mm_cvtsi128_si32(bytes), b1 = _mm_extract_epi32(bytes, 1), b2 = _mm_extract_epi32(bytes, 2),
                  b3 = _mm_extract_epi32(bytes, 3);
        std::memcpy(out, &b0, 4);
        std::memcpy(out + step, &b1, 4);
        std::memcpy(out + 2 * step, &b2, 4);
        std::memcpy(out + 3 * step, &b3, 4);
    }
    return steps * 4;
}
using SpreadByteFunction = size_t (*)(const uint8_t*, size_t, uint64_t, size_t, const uint8_t*, char*, int);
constexpr int kMaxSpreadByteBits = 6;
constexpr SpreadByteFunction kSpreadBytes[kMaxSpreadByteBits + 1] = {nullptr,
                                                                     &DecodeSpreadBytesAvx<1>,
                                                                     &DecodeSpreadBytesAvx<2>,
                                                                     &DecodeSpreadBytesAvx<3>,
                                                                     &DecodeSpreadBytesAvx<4>,
                                                                     &DecodeSpreadBytesAvx<5>,
                                                                     &DecodeSpreadBytesAvx<6>};
#endif
template <int B, int N>
size_t DequantizeChunksSse2(const uint8_t* bytes, uint64_t firstItem, uint64_t loadLimit, size_t chunks, double scale,
                            double start, char* out, size_t stride)
{
    return DequantizeChunkSteps<B, N>(bytes, firstItem, loadLimit, chunks, ConvertFourSse2(scale, start), out, stride);
}

// Strided chunks of 2 or 3 items of 1-14 bits: [items per chunk - 2][bits], baseline and wide.
using ChunkStepFunction = size_t (*)(const uint8_t*, uint64_t, uint64_t, size_t, double, double, char*, size_t);
constexpr int kMaxSplitBits = 14;
template <int N, bool Wide, size_t... B> constexpr auto MakeChunkStepTable(std::index_sequence<B...>)
{
#if TARVO_PACKED_AVX_DISPATCH
    if constexpr (Wide)
        return std::array<ChunkStepFunction, sizeof...(B)>{
            B == 0 ? nullptr : &DequantizeChunksAvx<(B == 0 ? 1 : static_cast<int>(B)), N>...};
    else
#endif
        return std::array<ChunkStepFunction, sizeof...(B)>{
            B == 0 ? nullptr : &DequantizeChunksSse2<(B == 0 ? 1 : static_cast<int>(B)), N>...};
}
using SplitBits = std::make_index_sequence<kMaxSplitBits + 1>;
const std::array<ChunkStepFunction, kMaxSplitBits + 1> kChunkSteps[2][2] = {
    {MakeChunkStepTable<2, false>(SplitBits()), MakeChunkStepTable<3, false>(SplitBits())},
    {MakeChunkStepTable<2, true>(SplitBits()), MakeChunkStepTable<3, true>(SplitBits())}};
#endif

bool CpuHasAvx()
{
#if TARVO_PACKED_AVX_DISPATCH
    static const bool has = __builtin_cpu_supports("avx");
    return has;
#else
    return false;
#endif
}

template <int B>
void DequantizeAligned(const uint8_t* bytes, size_t count, double scale, double start, float* values, bool wide)
{
    static_assert(B == 8 || B == 16);
    size_t i = 0;
#if TARVO_PACKED_AVX_DISPATCH
    if (wide)
        i = DequantizeAlignedAvx<B>(bytes, count, scale, start, values);
    else
#endif
    {
        (void)wide;
#if TARVO_PACKED_SSE2
        i = DequantizeAlignedSteps<B>(bytes, count, ConvertFourSse2(scale, start), values);
#endif
    }
    for (; i < count; ++i)
    {
        const int32_t q = B == 8 ? bytes[i] : bytes[2 * i] | bytes[2 * i + 1] << 8;
        values[i] = static_cast<float>(scale * static_cast<double>(q) + start);
    }
}

// Chunks of N (2 or 3) items of 8 or 16 bits written at out + c * stride, converted as
// DequantizeAligned does, four chunks per step straight to the output.
template <int B, int N>
void DequantizeAlignedChunks(const uint8_t* bytes, size_t chunks, double scale, double start, char* out, int stride,
                             bool wide)
{
    static_assert((B == 8 || B == 16) && (N == 2 || N == 3));
    size_t c = 0;
    const size_t step = static_cast<size_t>(stride);
#if TARVO_PACKED_AVX_DISPATCH
    if (wide)
        c = DequantizeChunksAvx<B, N>(bytes, 0, 0, chunks, scale, start, out, step);
    else
#endif
    {
        (void)wide;
#if TARVO_PACKED_SSE2
        c = DequantizeChunksSse2<B, N>(bytes, 0, 0, chunks, scale, start, out, step);
#endif
    }
    for (out += c * step; c < chunks; ++c, out += step)
    {
        float values[N];
        DequantizeAligned<B>(bytes + c * N * (B / 8), N, scale, start, values, false);
        std::memcpy(out, values, sizeof(values));
    }
}

// Writes `chunks` chunks of N floats (N 0: itemsPerChunk) from consecutive values.
template <int N> void ScatterChunks(const void* values, int itemsPerChunk, size_t chunks, char* out, int chunkStride)
{
    const size_t bytes = sizeof(float) * static_cast<size_t>(N != 0 ? N : itemsPerChunk);
    const char* in = static_cast<const char*>(values);
    for (size_t c = 0; c < chunks; ++c, out += chunkStride, in += bytes)
        std::memcpy(out, in, bytes);
}
} // namespace

// ---- floats ----------------------------------------------------------------------------------------------

void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustBitSize)
{
    const auto item = [&](int chunk, int i)
    { return reinterpret_cast<const float*>(reinterpret_cast<const char*>(data) + chunk * chunkStride)[i]; };
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float v = item(c, i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    m_Range = hi - lo;
    if (adjustBitSize && m_Range > 0.0f)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    bitSize = std::min(bitSize, kMaxBitSize);
    // A range too small for the adjustment still keeps one bit, so its two ends stay apart.
    if (bitSize < 1)
        bitSize = 1;
    if (lo == hi)
        bitSize = 0;
    m_Start = lo;
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_NumItems = static_cast<uint32_t>(itemsPerChunk * chunkCount);
    m_Data.clear();
    m_Data.resize(static_cast<size_t>(PackedByteCount(m_NumItems, static_cast<uint64_t>(bitSize))), 0);
    if (bitSize == 0)
        return;
    const uint32_t m = MaxValue(bitSize);
    const float scale = 1.0f / m_Range;
    BitWriter writer(m_Data.data());
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
            writer.Write(QuantizeUnit((item(c, i) - lo) * scale, m), bitSize);
}

bool PackedFloatVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int first, int chunkCount) const
{
    if (!IsValid() || itemsPerChunk <= 0 || first < 0)
        return false;
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    if (static_cast<uint64_t>(first) + static_cast<uint64_t>(chunkCount) * static_cast<uint64_t>(itemsPerChunk) >
        m_NumItems)
        return false;
    const PackedFloatDecoder decoder(*this, static_cast<size_t>(chunkCount) * static_cast<size_t>(itemsPerChunk));
    decoder.Decode(out, itemsPerChunk, chunkStride, static_cast<uint64_t>(first), static_cast<size_t>(chunkCount));
    return true;
}

PackedFloatDecoder::PackedFloatDecoder(const PackedFloatVector& v, size_t itemsToDecode, Width width)
    : m_Vector(v), m_Wide(width == Width::kWidest && CpuHasAvx())
{
    m_Scale = v.m_BitSize == 0 ? v.m_Range : v.m_Range / static_cast<double>(MaxValue(v.m_BitSize));
    m_Start = v.m_Start;
    // Whole bytes convert faster than a table is read; few bits and many items: every possible value
    // is converted once, into a table.
    m_Aligned = v.m_BitSize == 8 || v.m_BitSize == 16;
    const size_t tableSize = size_t(1) << std::min<int>(v.m_BitSize, 31);
    m_TablePays = v.m_BitSize <= kMaxTableBits && tableSize * 2 <= itemsToDecode;
    if (m_TablePays && !m_Aligned)
        BuildTable();
}

void PackedFloatDecoder::BuildTable()
{
    const size_t tableSize = size_t(1) << m_Vector.m_BitSize;
    m_Table.resize_uninitialized(tableSize);
    uint32_t q[kBlockItems];
    for (size_t done = 0; done < tableSize; done += kBlockItems)
    {
        const size_t count = std::min(kBlockItems, tableSize - done);
        for (size_t i = 0; i < count; ++i)
            q[i] = static_cast<uint32_t>(done + i);
        DequantizeBlock(q, count, m_Scale, m_Start, m_Table.data() + done);
    }
}

void PackedFloatDecoder::DecodeItems(float* out, uint64_t first, size_t count) const
{
    const PackedFloatVector& v = m_Vector;
    if (v.m_BitSize == 8)
        DequantizeAligned<8>(v.m_Data.data() + first, count, m_Scale, m_Start, out, m_Wide);
    else
        DequantizeAligned<16>(v.m_Data.data() + first * 2, count, m_Scale, m_Start, out, m_Wide);
}

void PackedFloatDecoder::Decode(float* out, int itemsPerChunk, int chunkStride, uint64_t first, size_t chunkCount) const
{
    const PackedFloatVector& v = m_Vector;
    const size_t chunkBytes = sizeof(float) * static_cast<size_t>(itemsPerChunk);
    if (m_Aligned && static_cast<size_t>(chunkStride) == chunkBytes)
    {
        DecodeItems(out, first, chunkCount * static_cast<size_t>(itemsPerChunk));
        return;
    }
    if (m_Aligned && (itemsPerChunk == 2 || itemsPerChunk == 3))
    {
        // Strided chunks straight to the output.
        const uint8_t* bytes = v.m_Data.data() + first * (v.m_BitSize / 8);
        char* to = reinterpret_cast<char*>(out);
        const auto chunks =
            v.m_BitSize == 8 ? (itemsPerChunk == 2 ? &DequantizeAlignedChunks<8, 2> : &DequantizeAlignedChunks<8, 3>)
                             : (itemsPerChunk == 2 ? &DequantizeAlignedChunks<16, 2> : &DequantizeAlignedChunks<16, 3>);
        chunks(bytes, chunkCount, m_Scale, m_Start, to, chunkStride, m_Wide);
        return;
    }
#if TARVO_PACKED_SSE2
    if ((itemsPerChunk == 2 || itemsPerChunk == 3) && v.m_BitSize <= kMaxSplitBits && v.m_BitSize != 0 &&
        v.m_Data.size() >= 8 && static_cast<size_t>(chunkStride) != chunkBytes)
    {
        // Strided chunks four at a time straight to the output; the chunks near the data's end (an
        // 8-byte load would pass it) go on below.
        const ChunkStepFunction steps = kChunkSteps[m_Wide ? 1 : 0][itemsPerChunk - 2][v.m_BitSize];
        const size_t done = steps(v.m_Data.data(), first, (v.m_Data.size() - 7) * 8, chunkCount, m_Scale, m_Start,
                                  reinterpret_cast<char*>(out), static_cast<size_t>(chunkStride));
        out = reinterpret_cast<float*>(reinterpret_cast<char*>(out) + done * static_cast<size_t>(chunkStride));
        first += done * static_cast<size_t>(itemsPerChunk);
        chunkCount -= done;
        if (chunkCount == 0)
            return;
    }
#endif
    if (!m_Table.empty() && static_cast<size_t>(chunkStride) == chunkBytes)
    {
        // Contiguous chunks: the table's values go straight to the output.
        kExtractMapped[v.m_BitSize](v.m_Data.data(), v.m_Data.size(), first * v.m_BitSize,
                                    chunkCount * static_cast<size_t>(itemsPerChunk), m_Table.data(), out);
        return;
    }
    if (!m_Table.empty() && itemsPerChunk <= 4)
        if (const MappedChunkFunction direct = kMappedChunks[itemsPerChunk - 1][v.m_BitSize])
        {
            // Strided chunks of one load each: straight from the bits to the output.
            direct(v.m_Data.data(), v.m_Data.size(), first * v.m_BitSize, chunkCount, m_Table.data(),
                   reinterpret_cast<char*>(out), chunkStride);
            return;
        }
    const auto scatter = itemsPerChunk == 2   ? &ScatterChunks<2>
                         : itemsPerChunk == 3 ? &ScatterChunks<3>
                         : itemsPerChunk == 4 ? &ScatterChunks<4>
                                              : &ScatterChunks<0>;
    const size_t chunksPerBlock = std::max<size_t>(1, kBlockItems / static_cast<size_t>(itemsPerChunk));
    dynamic_array<uint32_t> largeBlock(kMemTempAlloc);
    uint32_t smallBlock[kBlockItems];
    float smallValues[kBlockItems];
    dynamic_array<float> largeValues(kMemTempAlloc);
    uint32_t* block = smallBlock;
    float* values = smallValues;
    if (static_cast<size_t>(itemsPerChunk) > kBlockItems)
    {
        largeBlock.resize_uninitialized(static_cast<size_t>(itemsPerChunk));
        largeValues.resize_uninitialized(static_cast<size_t>(itemsPerChunk));
        block = largeBlock.data();
        values = largeValues.data();
    }
    char* chunkOut = reinterpret_cast<char*>(out);
    uint64_t item = first;
    for (size_t done = 0; done < chunkCount;)
    {
        const size_t chunks = std::min(chunksPerBlock, chunkCount - done);
        const size_t count = chunks * static_cast<size_t>(itemsPerChunk);
        if (m_Aligned)
            DecodeItems(values, item, count);
        else if (m_Table.empty())
        {
            kExtract[v.m_BitSize](v.m_Data.data(), v.m_Data.size(), item * v.m_BitSize, count, nullptr, block);
            DequantizeBlock(block, count, m_Scale, m_Start, values);
        }
        else
            kExtractMapped[v.m_BitSize](v.m_Data.data(), v.m_Data.size(), item * v.m_BitSize, count, m_Table.data(),
                                        values);
        scatter(values, itemsPerChunk, chunks, chunkOut, chunkStride);
        chunkOut += static_cast<ptrdiff_t>(chunks) * chunkStride;
        item += count;
        done += chunks;
    }
}

namespace
{
// DecodeBytes looks the items up in registers (m_ItemBytes) and needs no table of pairs.
bool SpreadsBytes(bool wide, int bits)
{
#if TARVO_PACKED_AVX_DISPATCH
    return wide && bits >= 1 && bits <= kMaxSpreadByteBits;
#else
    (void)wide;
    (void)bits;
    return false;
#endif
}
} // namespace

bool PackedFloatDecoder::PrepareBytes(uint8_t (*convert)(float))
{
    if (kMappedBytes[m_Vector.m_BitSize] == nullptr)
        return false;
    if (m_TablePays && m_Table.empty())
        BuildTable();
    if (m_Table.empty())
        return false;
    const size_t values = m_Table.size();
    m_Bytes.resize_uninitialized(values);
    for (size_t q = 0; q < values; ++q)
        m_Bytes[q] = convert(m_Table[q]);
    if (values <= sizeof(m_ItemBytes))
        std::memcpy(m_ItemBytes, m_Bytes.data(), values);
    if (m_Vector.m_BitSize * 2 <= 12 && !SpreadsBytes(m_Wide, m_Vector.m_BitSize))
    {
        // Pairs of items: entry (hi << bits | lo) holds lo's byte, then hi's.
        dynamic_array<uint8_t> pairs(kMemTempAlloc);
        pairs.resize_uninitialized(values * values * 2);
        for (size_t hi = 0; hi < values; ++hi)
            for (size_t lo = 0; lo < values; ++lo)
            {
                pairs[(hi * values + lo) * 2] = m_Bytes[lo];
                pairs[(hi * values + lo) * 2 + 1] = m_Bytes[hi];
            }
        m_Bytes.swap(pairs);
    }
    return true;
}

void PackedFloatDecoder::DecodeBytes(uint8_t* out, int chunkStride, uint64_t first, size_t chunkCount) const
{
    const PackedFloatVector& v = m_Vector;
    uint64_t bit = first * v.m_BitSize;
#if TARVO_PACKED_AVX_DISPATCH
    if (SpreadsBytes(m_Wide, v.m_BitSize))
    {
        // Four chunks per load through the item table.
        const size_t done = kSpreadBytes[v.m_BitSize](v.m_Data.data(), v.m_Data.size(), bit, chunkCount, m_ItemBytes,
                                                      reinterpret_cast<char*>(out), chunkStride);
        out += done * static_cast<size_t>(chunkStride);
        bit += done * 4 * v.m_BitSize;
        // The chunks near the data's end (or of a short vector) item by item through the same table.
        const uint64_t mask = (uint64_t(1) << v.m_BitSize) - 1;
        for (size_t c = done; c < chunkCount; ++c, bit += 4 * v.m_BitSize, out += chunkStride)
        {
            const uint64_t items = LoadPackedBits(v.m_Data.data(), v.m_Data.size(), bit);
            for (int i = 0; i < 4; ++i)
                out[i] = m_ItemBytes[(items >> (i * v.m_BitSize)) & mask];
        }
        return;
    }
#endif
    kMappedBytes[v.m_BitSize](v.m_Data.data(), v.m_Data.size(), bit, chunkCount, m_Bytes.data(),
                              reinterpret_cast<char*>(out), chunkStride);
}

bool PackedFloatVector::IsValid() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

// ---- integers --------------------------------------------------------------------------------------------

void PackedIntVector::PackInts(const uint32_t* values, size_t count)
{
    PackIntegers(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, size_t count)
{
    PackIntegers(*this, values, count);
}

bool PackedIntVector::UnpackInts(uint32_t* out) const
{
    return UnpackIntegers(*this, out, 0, m_NumItems);
}

bool PackedIntVector::UnpackInts(uint16_t* out) const
{
    return UnpackIntegers(*this, out, 0, m_NumItems);
}

bool PackedIntVector::UnpackInts(uint32_t* out, uint64_t first, uint64_t count) const
{
    return UnpackIntegers(*this, out, first, count);
}

bool PackedIntVector::IsValid() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

// ---- quaternions -----------------------------------------------------------------------------------------

namespace
{
int KeptBits(int component, int dropped)
{
    return component == ((dropped + 1) & 3) ? 9 : 10;
}
} // namespace

void PackedQuatVector::PackQuats(const Quaternionf* values, size_t count)
{
    m_NumItems = static_cast<uint32_t>(count);
    m_Data.clear();
    m_Data.resize(count * 4, 0);
    BitWriter writer(m_Data.data());
    for (size_t k = 0; k < count; ++k)
    {
        const Quaternionf& q = values[k];
        // Ties keep the earlier component.
        int dropped = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[dropped]))
                dropped = c;
        writer.Write(static_cast<uint32_t>(dropped) | (q[dropped] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = KeptBits(c, dropped);
            const uint32_t m = MaxValue(bits);
            float t = (q[c] + 1.0f) * 0.5f;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            writer.Write(static_cast<uint32_t>(static_cast<float>(m) * t), bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    // q / (m / 2) for the 9- and 10-bit components.
    static const double kInverseHalf9 = 2.0 / 511.0;
    static const double kInverseHalf10 = 2.0 / 1023.0;
    if (!IsValid())
        return false;
    BitReader reader(m_Data.data(), m_Data.size(), 0);
    for (uint32_t k = 0; k < m_NumItems; ++k)
    {
        const uint32_t code = reader.Read(3);
        const int dropped = static_cast<int>(code & 3);
        Quaternionf q;
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = KeptBits(c, dropped);
            q[c] = static_cast<float>(reader.Read(bits) * (bits == 9 ? kInverseHalf9 : kInverseHalf10) - 1.0);
            sum += q[c] * q[c];
        }
        // Stored components need not come from a unit quaternion: the rest is never negative.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        q[dropped] = (code & 4) ? -rest : rest;
        out[k] = q;
    }
    return true;
}

bool PackedQuatVector::IsValid() const
{
    return m_Data.size() >= static_cast<uint64_t>(m_NumItems) * 4;
}
