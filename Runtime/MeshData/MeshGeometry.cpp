// In this file: layout; colour order; script channel operations; indices; bounds and normals; derived data; loaded
// data.

#include "Runtime/MeshData/MeshGeometry.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/MeshData/TriangleStrips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// A channel mask holds one bit for each shader channel, at the position of the channel's number,
// so membership tests and the add and drop sets given to a resize are plain bit operations.
constexpr uint32_t kPositionBit = 1u << kShaderChannelVertex;
constexpr uint32_t kColorBit = 1u << kShaderChannelColor;
// Stream 0 of the skinning layout: position, normal and tangent.
constexpr uint32_t kSkinnedStreamChannels = 0x83;

// Indexed by shader channel number, so the order must follow the channel numbering.
// SetChannelFromScript puts the name into its size error, and SetUVs looks it up as the first
// texture channel plus the set.
const char* const kScriptChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                              "uv2",      "uv3",     "uv4",    "tangents"};

// Presence is tested by the mask as well as the stored format, so an absent channel gives false
// whatever its ChannelInfo holds. The setters rely on that: false means the channel has to be
// added or laid out again before it is written, true means its bytes can be overwritten in place.
bool ChannelHasFormat(const VertexData& data, int channel, int format, int dimension)
{
    const ChannelInfo& info = data.GetChannel(channel);
    return (data.GetChannelMask() & (1u << channel)) != 0 && info.format == format && info.dimension == dimension;
}

// The positions of a mesh read where they lie when they are three floats (the bounds walk them every
// time a script writes vertices), else converted into `scratch`; `stride` is their spacing in bytes.
const uint8_t* PositionsOf(const MeshGeometry& mesh, dynamic_array<Vector3f>& scratch, uint32_t& stride)
{
    const VertexData& data = mesh.GetVertexData();
    // Here the pointer goes straight into the vertex block, so it lasts only until the block is
    // resized or replaced. On the other path it points into `scratch`, which the caller must keep
    // alive as long as the pointer.
    if (ChannelHasFormat(data, kShaderChannelVertex, kChannelFormatFloat, 3))
        return data.GetChannelDataPointer(kShaderChannelVertex, 0, stride);
    // One spare element: the bounds walk reads four floats a position.
    scratch.resize_uninitialized(mesh.GetVertexCount() + 1);
    // Converts only as many positions as there are vertices. The spare element stays unset, which
    // does no harm because the lane loaded from it is never read back.
    mesh.ExtractPositions(scratch.data());
    stride = sizeof(Vector3f);
    return reinterpret_cast<const uint8_t*>(scratch.data());
}

// No range check is made: the index must be below the vertex count. The offset is computed as
// size_t, so a large index times the stride does not wrap at 32 bits.
inline const Vector3f& PositionAt(const uint8_t* positions, uint32_t stride, size_t index)
{
    return *reinterpret_cast<const Vector3f*>(positions + static_cast<size_t>(stride) * index);
}

// The smallest and largest corner of `lo`, `hi` and the positions `at(0)` .. `at(n - 1)` name, lane by
// lane in the order of the one-lane Min and Max (the packed min and max keep their choice on ties and
// NaN): a mesh's bounds after every write of its vertices, a sub-mesh's after every write of its
// indices. That fold takes the later of equal values and starts again after a NaN, so a run of the
// positions folded on its own from its first one joins the fold before it as one more Min and Max,
// unless the run held a NaN, when the run's fold stands alone: long walks go as four runs side by
// side, each Min and Max no longer waiting on the one before.
template <class At>
void ExtendPositionRange(const uint8_t* positions, uint32_t stride, uint32_t n, At at, Vector3f& lo, Vector3f& hi)
{
#if defined(__SSE2__)
    // Four floats at once, the fourth lane never read back: every buffer of positions here has four bytes
    // past its last one (a vertex block its slack, the scratch copy a spare element).
    const auto load = [positions, stride](size_t i) { return _mm_loadu_ps(&PositionAt(positions, stride, i).x); };
    // The fold continues from the corners passed in, so a caller can start from infinities, from a
    // first position, or from the result of an earlier block.
    __m128 low = _mm_setr_ps(lo.x, lo.y, lo.z, 0.0f), high = _mm_setr_ps(hi.x, hi.y, hi.z, 0.0f);
    // Named runs, not an array of them: an array of vectors stays in memory.
    struct Run
    {
        // `nan` gathers, lane by lane, a mask that is all ones once a NaN was met in that lane of
        // the run. A NaN in x therefore leaves the y and z folds alone.
        __m128 low, high, nan;
    };
    // Comparing a vector with itself is unordered only in lanes that hold a NaN, so this yields
    // the starting mask. The run starts from its own first position and needs no neutral value.
    const auto start = [](__m128 p) { return Run{p, p, _mm_cmpunord_ps(p, p)}; };
    const auto extend = [](Run& r, __m128 p)
    {
        // The operand order matters. The packed min and max return the second operand when the
        // values are equal zeros or either one is NaN, so the new position has to come second.
        // Folding 1, NaN, 5 gives 1, then NaN, then 5: the value after the NaN replaces it. With
        // the operands swapped the NaN would be dropped and the result would be 1.
        r.low = _mm_min_ps(r.low, p);
        r.high = _mm_max_ps(r.high, p);
        r.nan = _mm_or_ps(r.nan, _mm_cmpunord_ps(p, p));
    };
    const auto join = [&low, &high](const Run& r)
    {
        // A bitwise select, lane by lane. Where the run met a NaN its own fold already forgot what
        // came before that NaN, so it replaces the total; elsewhere it is merged with one more min
        // or max.
        const auto pick = [](__m128 mask, __m128 yes, __m128 no)
        { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); };
        low = pick(r.nan, r.low, _mm_min_ps(low, r.low));
        high = pick(r.nan, r.high, _mm_max_ps(high, r.high));
    };
    // Four runs are used from 32 positions on (a run of 8 or more). Shorter walks go through the
    // plain loop below, where setting up and joining the runs would cost more than it gains.
    const uint32_t run = n / 4;
    uint32_t i = 0;
    if (run >= 8)
    {
        Run r0 = start(load(at(0))), r1 = start(load(at(run))), r2 = start(load(at(2 * run))),
            r3 = start(load(at(3 * run)));
        // Starts at 1 because each run was seeded with its element 0. For n = 35 the runs are 0-7,
        // 8-15, 16-23 and 24-31, and positions 32 to 34 are then added to the last run.
        for (uint32_t k = 1; k < run; ++k)
        {
            extend(r0, load(at(k)));
            extend(r1, load(at(run + k)));
            extend(r2, load(at(2 * run + k)));
            extend(r3, load(at(3 * run + k)));
        }
        // What the last run leaves goes on after it, in its own fold.
        for (uint32_t k = 4 * run; k < n; ++k)
            extend(r3, load(at(k)));
        // The joins must go in the order of the runs. Both the choice between equal values and the
        // restart after a NaN depend on which position came later, so another order could change
        // the result.
        join(r0);
        join(r1);
        join(r2);
        join(r3);
        // Marks the walk as finished, so the one-at-a-time loop below has nothing left to do.
        i = n;
    }
    for (; i < n; ++i)
    {
        const __m128 p = load(at(i));
        low = _mm_min_ps(low, p);
        high = _mm_max_ps(high, p);
    }
    float l[4], h[4];
    _mm_storeu_ps(l, low);
    _mm_storeu_ps(h, high);
    lo = Vector3f(l[0], l[1], l[2]);
    hi = Vector3f(h[0], h[1], h[2]);
#else
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector3f& p = PositionAt(positions, stride, at(i));
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
#endif
}

// Needs at least one position: vertex 0 seeds both corners, and n - 1 would wrap for n = 0.
// ComputeBounds and SetTexelQuadGrid rule out an empty mesh before they call it. The fold then
// covers vertices 1 to n - 1, hence the shift by one in the lambda.
void PositionRange(const uint8_t* positions, uint32_t stride, uint32_t n, Vector3f& lo, Vector3f& hi)
{
    lo = hi = PositionAt(positions, stride, 0);
    ExtendPositionRange(
        positions, stride, n - 1, [](uint32_t i) { return size_t(i) + 1; }, lo, hi);
}

// Whether `indices` are the triangles of quads laid out one after another from vertex `first`
// (first + 4q, +1, +2, then +1, +2, +3 for quad q), each vertex below `vertexCount`.
bool IsQuadList(const uint16_t* indices, uint32_t count, uint32_t vertexCount, uint32_t& first)
{
    // Six indices make one quad, so a count that is no multiple of six cannot match and the
    // pattern test is not started.
    if (count == 0 || count % 6 != 0)
        return false;
    // `first` is written before the pattern is checked, so its value means something to the caller
    // only when the result is true.
    first = indices[0];
    const uint32_t quads = count / 6;
    // The sum is taken in 64 bits so that a large first index cannot wrap. Starting at vertex 4,
    // two quads use vertices 4 to 11 and need a vertex count of at least 12. The limit of 65536
    // also keeps the expected 16-bit values below from wrapping inside a list that is accepted.
    if (uint64_t(first) + 4ull * quads > std::min<uint32_t>(vertexCount, 65536u))
        return false;
    uint32_t q = 0;
#if defined(__SSE2__)
    // Four quads are three vectors of eight; each next four quads 16 vertices on.
    __m128i e0 = _mm_setr_epi16(0, 1, 2, 1, 2, 3, 4, 5), e1 = _mm_setr_epi16(6, 5, 6, 7, 8, 9, 10, 9),
            e2 = _mm_setr_epi16(10, 11, 12, 13, 14, 13, 14, 15);
    // The cast keeps the bit pattern of a first index above 32767. Adding and comparing for
    // equality in 16-bit lanes give the same answer for signed and unsigned values.
    const __m128i base = _mm_set1_epi16(static_cast<int16_t>(first)), step = _mm_set1_epi16(16);
    e0 = _mm_add_epi16(e0, base);
    e1 = _mm_add_epi16(e1, base);
    e2 = _mm_add_epi16(e2, base);
    // Mismatches are gathered here and tested once after the loop. One wrong index clears its lane
    // for good, so the result does not depend on where in the list it was.
    __m128i same = _mm_set1_epi16(-1);
    for (; q + 4 <= quads; q += 4)
    {
        const __m128i* p = reinterpret_cast<const __m128i*>(indices + 6 * q);
        same = _mm_and_si128(same, _mm_cmpeq_epi16(_mm_loadu_si128(p), e0));
        same = _mm_and_si128(same, _mm_cmpeq_epi16(_mm_loadu_si128(p + 1), e1));
        same = _mm_and_si128(same, _mm_cmpeq_epi16(_mm_loadu_si128(p + 2), e2));
        e0 = _mm_add_epi16(e0, step);
        e1 = _mm_add_epi16(e1, step);
        e2 = _mm_add_epi16(e2, step);
    }
    // The mask has one bit for each of the 16 bytes, so 0xFFFF means that no lane of any block
    // differed.
    if (_mm_movemask_epi8(same) != 0xFFFF)
        return false;
#endif
    // Takes the up to three quads the vectors left over, or the whole list in a build without
    // SSE2. For first = 8 and q = 1 the expected indices are 12, 13, 14, 13, 14, 15.
    for (; q < quads; ++q)
    {
        const uint32_t a = first + 4 * q;
        const uint16_t* t = indices + 6 * q;
        if (t[0] != a || t[1] != a + 1 || t[2] != a + 2 || t[3] != a + 1 || t[4] != a + 2 || t[5] != a + 3)
            return false;
    }
    return true;
}

// The smallest and largest of the indices (at least one), in one walk the compiler can widen.
template <class Index> void IndexRange(const Index* indices, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    // The running values stay in the index's own type, so a compiler can use lanes as narrow as
    // the input. They are widened to 32 bits only at the end.
    Index lo = indices[0], hi = indices[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        lo = std::min(lo, indices[i]);
        hi = std::max(hi, indices[i]);
    }
    lowest = lo;
    highest = hi;
}

#if defined(__SSE2__)
// The lanes' tail: indices from i on, one at a time.
void ExtendIndexRange(const uint32_t* indices, uint32_t i, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    // `lowest` and `highest` must already hold the range of the indices before i, since this only
    // widens them.
    for (; i < count; ++i)
    {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
    }
}

// 32-bit indices four at a time (the unsigned order through the sign bit flipped).
void WideIndexRange(const uint32_t* indices, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    // SSE2 compares 32-bit lanes as signed only. Flipping the top bit maps 0 to the lowest int and
    // 0xFFFFFFFF to the highest, so the signed order of the flipped values is the unsigned order
    // of the indices.
    const __m128i flip = _mm_set1_epi32(std::numeric_limits<int32_t>::min());
    // Seeding the lanes with the first index makes counts of one to three work too: the loop does
    // not run, the lanes give indices[0], and the tail walk adds the rest.
    __m128i lo = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(indices[0])), flip), hi = lo;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), flip);
        const __m128i below = _mm_cmplt_epi32(v, lo), above = _mm_cmpgt_epi32(v, hi);
        // A select built from the compare masks, since SSE2 has no packed 32-bit min or max.
        lo = _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, lo));
        hi = _mm_or_si128(_mm_and_si128(above, v), _mm_andnot_si128(above, hi));
    }
    uint32_t l[4], h[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(lo, flip));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(hi, flip));
    lowest = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    highest = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    ExtendIndexRange(indices, i, count, lowest, highest);
}
// The range a script's 32-bit triangles are checked by. Indices below 65536 (the only ones a mesh can
// use) are ranged as 16-bit ones, eight at a time, which have a packed min and max; any index above
// sends the walk to the 32-bit lanes.
void IndexRange(const uint32_t* indices, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    // The vector loop below starts from the extremes of int16 and needs at least one full block of
    // eight to replace them, so shorter lists go to the 32-bit walk. As a non-template overload
    // this function is chosen over the template above for 32-bit indices.
    if (count < 8)
        return WideIndexRange(indices, count, lowest, highest);
    // Moves 0 .. 65535 to -32768 .. 32767, the range in which the signed 16-bit pack, min and max
    // work.
    const __m128i bias = _mm_set1_epi32(32768);
    __m128i any = _mm_setzero_si128(), lo = _mm_set1_epi16(std::numeric_limits<int16_t>::max()),
            hi = _mm_set1_epi16(std::numeric_limits<int16_t>::min());
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4));
        // The bits of the indices are ORed together, so one test after the loop tells whether an
        // index in the blocks had a bit above the low 16. Until that test passes, `lo` and `hi`
        // may come from saturated values.
        any = _mm_or_si128(any, _mm_or_si128(a, b));
        // 0 .. 65535 less 32768 packs without saturating, in order.
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
        lo = _mm_min_epi16(lo, packed);
        hi = _mm_max_epi16(hi, packed);
    }
    // An index of 70000 leaves a 1 in the upper half of its lane, the compare with zero fails
    // there, and the whole list is ranged again in 32-bit lanes.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 16), _mm_setzero_si128())) != 0xFFFF)
        return WideIndexRange(indices, count, lowest, highest);
    int16_t l[8], h[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), hi);
    // Takes the bias off again: a packed -32768 stands for index 0 and 32767 for 65535. The sum is
    // made in int, so it does not overflow 16 bits.
    lowest = static_cast<uint32_t>(*std::min_element(l, l + 8) + 32768);
    highest = static_cast<uint32_t>(*std::max_element(h, h + 8) + 32768);
    // The last up to seven indices are compared at full width. One of 65536 or more in this tail
    // was not seen by the test above, yet still ends up in `highest`.
    ExtendIndexRange(indices, i, count, lowest, highest);
}
#endif

// 32-bit indices, each below 65536 (checked), stored as 16-bit ones.
void NarrowIndices(const uint32_t* in, uint32_t count, uint16_t* out)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // The signed pack is exact once the values are moved into its range; the shift back wraps.
    const __m128i down = _mm_set1_epi32(0x8000);
    const __m128i up = _mm_set1_epi16(static_cast<int16_t>(-0x8000));
    for (; i + 8 <= count; i += 8)
    {
        const __m128i a = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), down);
        const __m128i b = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)), down);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(_mm_packs_epi32(a, b), up));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<uint16_t>(in[i]);
}

// Index writers for StoreIndices: the given indices narrowed or as they are.
void StoreNarrowedIndices(const void* indices, uint32_t count, uint16_t* out)
{
    // `indices` must point to 32-bit values here, and to 16-bit ones in the writer below.
    // SetIndices picks the writer from the same flag it ranged the indices by.
    NarrowIndices(static_cast<const uint32_t*>(indices), count, out);
}

void StoreIndicesAsGiven(const void* indices, uint32_t count, uint16_t* out)
{
    // The byte count is computed in 64 bits, so doubling a large index count does not wrap.
    std::memcpy(out, indices, 2ull * count);
}

// The sub-mesh's indices, limited to the index array.
const uint16_t* SubMeshIndices(const SharedMeshData& data, const SubMesh& sub, uint32_t& count)
{
    // A stored sub-mesh may name more than the array holds. With 10 indices in all, a first byte
    // of 12 and a count of 9, the walk starts at index 6 and is cut to 4. A start at or past the
    // end gives a count of 0 and a pointer to the end, which must not be read.
    const size_t total = data.GetIndexCount();
    const size_t first = sub.firstByte / 2;
    count = first >= total ? 0 : static_cast<uint32_t>(std::min<size_t>(sub.indexCount, total - first));
    return data.GetIndices() + std::min(first, total);
}

// The box is built from its centre and half its size: corners -1 and 3 on one axis give centre 1
// and extent 2.
AABB BoundsOfMinMax(const Vector3f& lo, const Vector3f& hi)
{
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Stream 0 holds exactly float position [normal [tangent]], packed in that order.
bool HasSkinningLayout(const VertexData& data)
{
    // The first test refuses a stream 0 that carries any other channel, such as colours, and one
    // that lacks a normal or tangent the mesh has elsewhere. Without positions there is nothing to
    // skin, so that is refused as well.
    const uint32_t mask = data.GetChannelMask();
    if (data.GetStream(0).channelMask != (mask & kSkinnedStreamChannels) || !(mask & kPositionBit))
        return false;
    // `offset` is where the next present channel has to start. With all three present they lie at
    // 0, 12 and 24; with no normal the tangent is expected at 12.
    uint32_t offset = 0;
    const int channels[3] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent};
    const int dimensions[3] = {3, 3, 4};
    for (int i = 0; i < 3; ++i)
    {
        if (!(mask & (1u << channels[i])))
            continue;
        const ChannelInfo& info = data.GetChannel(channels[i]);
        if (info.stream != 0 || info.offset != offset || info.format != kChannelFormatFloat ||
            info.dimension != dimensions[i])
            return false;
        offset += 4u * static_cast<uint32_t>(dimensions[i]);
    }
    return true;
}
} // namespace

// A new mesh owns one reference to its own SharedMeshData. The single default sub-mesh gives
// SetIndices a sub-mesh 0 to fill without a call to SetSubMeshCount first.
MeshGeometry::MeshGeometry(MemLabel label)
    : m_Shared(TARVO_NEW(SharedMeshData, label)(label)), m_BoneNameHashes(label), m_BoneBounds(label),
      m_GeometryLabel(label)
{
    m_Shared->subMeshes.resize_initialized(1, SubMesh());
}

MeshGeometry::~MeshGeometry()
{
    ReleaseSharedMeshData();
}

// Gives up this mesh's reference, and the data lives on for other holders. The pointer is cleared
// so a second call does nothing, but the other methods use m_Shared without a null check, so none
// of them may run while it is null.
void MeshGeometry::ReleaseSharedMeshData()
{
    if (m_Shared != nullptr)
        m_Shared->Release(m_Shared->GetMemLabel());
    m_Shared = nullptr;
}

// Copy on write: when somebody else holds the data, this mesh moves to a copy of its own before it
// writes. References and pointers into m_Shared taken before the call may belong to the old data
// afterwards, so the writing methods take theirs after it.
void MeshGeometry::UnshareMeshData()
{
    if (m_Shared->GetRefCount() == 1)
        return;
    // The copy is made before the old reference is dropped, because the release may end the life
    // of the data being copied.
    SharedMeshData* copy = TARVO_NEW(SharedMeshData, m_GeometryLabel)(*m_Shared);
    m_Shared->Release(m_Shared->GetMemLabel());
    m_Shared = copy;
}

// The extra reference makes the next write through this mesh go to a copy, so the holder keeps
// reading the data as it was. The caller has to release it.
SharedMeshData* MeshGeometry::AcquireSharedMeshData()
{
    m_Shared->Retain();
    return m_Shared;
}

// Hands the pointer and its label to `retains` instead of calling Retain here.
SharedMeshData* MeshGeometry::AcquireSharedMeshData(DeferredRetains& retains)
{
    retains.Take(m_Shared, m_Shared->GetMemLabel());
    return m_Shared;
}

// ---- Layout ----

VertexStreamsLayout MeshGeometry::GetStreamLayout() const
{
    // Skin weights or blend shapes call for the fixed skinned streams. SetFloatChannels and
    // SetTexelQuadGrid avoid their one-block path for such meshes.
    if (!m_Shared->skin.empty() || !m_Shapes.channels.empty())
        return kVertexStreamsSkinned;
    VertexStreamsLayout streams = m_Shared->vertexData.GetStreamsLayout();
    // Stream 0 takes each of the eight channels that streams 1 to 3 do not hold, including those
    // the mesh does not have yet, so a channel added later has a stream to go to. If stream 1
    // holds only bit 2 and streams 2 and 3 are empty, stream 0 gets 0xFB.
    streams.channelMasks[0] = 0xFFu & ~(streams.channelMasks[1] | streams.channelMasks[2] | streams.channelMasks[3]);
    return streams;
}

// `target` is the full channel mask wanted afterwards, and `reformat` names channels to lay out
// again even if they are present already. `formats` gives the form of what is added, `streams`
// where it goes.
void MeshGeometry::ResizeVertices(uint32_t count, uint32_t target, uint32_t reformat,
                                  const VertexChannelsLayout& formats, const VertexStreamsLayout& streams)
{
    const uint32_t current = GetChannelMask();
    // Nothing to change: returning before the unshare spares a copy of data that others hold.
    if (count == GetVertexCount() && target == current && reformat == 0)
        return;
    UnshareMeshData();
    // The device order bit describes byte colours only, so it is cleared before the colours turn
    // into another format.
    if ((current & reformat & kColorBit) && formats.channels[kShaderChannelColor].format != kChannelFormatColor)
        RestoreCanonicalColorOrder(true);
    SharedMeshData& data = *m_Shared;
    // With a current mask of 0x03, a target of 0x05 and no reformat, this adds 0x04 and drops
    // 0x02.
    data.vertexData.Resize(count, (target & ~current) | reformat, current & ~target, streams, formats);
    // Keeps one influence record for each vertex. Records that are added have four zero weights on
    // bone 0.
    if (!data.skin.empty())
        data.skin.resize_initialized(count, BoneInfluence{{0, 0, 0, 0}, {0, 0, 0, 0}});
    m_StateFlags |= kMeshVertexDataDirty;
}

void MeshGeometry::SetVertexCount(uint32_t count, uint32_t channelMask)
{
    ResizeVertices(count, channelMask, 0, kDefaultVertexChannelsLayout, GetStreamLayout());
}

// Uses the format and dimension a channel has by default. The channel number indexes the default
// table here, so it must be a valid one.
void MeshGeometry::AddChannel(int channel)
{
    const VertexChannelsLayout::Channel& c = kDefaultVertexChannelsLayout.channels[channel];
    AddChannelWithFormat(channel, c.format, c.dimension);
}

// Also serves to change the form of a channel the mesh already has: the channel is passed as one
// to add even when present. Pointers into the vertex block have to be fetched again afterwards.
void MeshGeometry::AddChannelWithFormat(int channel, int format, int dimension)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    UnshareMeshData();
    // Must come before the resize, while HasChannel and the state bit still describe the old
    // colours.
    if (channel == kShaderChannelColor && format != kChannelFormatColor && HasChannel(kShaderChannelColor))
        RestoreCanonicalColorOrder(true);
    // Starts from the defaults and changes only this channel's entry.
    VertexChannelsLayout formats = kDefaultVertexChannelsLayout;
    formats.channels[channel] = {static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
    m_Shared->vertexData.Resize(GetVertexCount(), 1u << channel, 0, GetStreamLayout(), formats);
    m_StateFlags |= kMeshVertexDataDirty;
}

// An absent channel returns before the unshare, so removing what is not there neither copies
// shared data nor marks the vertices dirty.
void MeshGeometry::RemoveChannel(int channel)
{
    if (!HasChannel(channel))
        return;
    UnshareMeshData();
    m_Shared->vertexData.Resize(GetVertexCount(), 0, 1u << channel, GetStreamLayout(), kDefaultVertexChannelsLayout);
    m_StateFlags |= kMeshVertexDataDirty;
}

// Wraps `out` as vertex data with one tightly packed float channel, so the general channel copy
// does the conversion from whatever format is stored. `out` must have room for one Vector3f for
// each vertex.
void MeshGeometry::ExtractPositions(Vector3f* out) const
{
    const uint32_t n = GetVertexCount();
    VertexData view;
    view.InitExternal(out, n, kShaderChannelVertex, kChannelFormatFloat, 3);
    CopyVertexDataChannels(n, kPositionBit, GetVertexData(), view);
}

// `dimension` is the number of floats written for a vertex and may differ from the stored one.
// `out` needs vertex count times `dimension` floats, and `set` is not checked here.
void MeshGeometry::ExtractTexCoordsAsFloats(int set, float* out, int dimension) const
{
    const uint32_t n = GetVertexCount();
    const int channel = kShaderChannelTexCoord0 + set;
    VertexData view;
    view.InitExternal(out, n, channel, kChannelFormatFloat, dimension);
    CopyVertexDataChannels(n, 1u << channel, GetVertexData(), view);
}

// ---- Colour order (canonical and device order are the same bytes here: only the bit moves) ----

void MeshGeometry::RestoreCanonicalColorOrder(bool)
{
    m_StateFlags &= ~kMeshDeviceColorOrder;
}

// The bit only has a meaning for byte colours. Without a colour channel, or with one in another
// format, it is cleared so that a stale bit does not outlive the colours it described.
void MeshGeometry::ApplyDeviceColorOrder(bool)
{
    const VertexData& data = GetVertexData();
    if (!HasChannel(kShaderChannelColor) || data.GetChannel(kShaderChannelColor).format != kChannelFormatColor)
    {
        m_StateFlags &= ~kMeshDeviceColorOrder;
        return;
    }
    if (DevicePrefersSwizzledColors())
        m_StateFlags |= kMeshDeviceColorOrder;
    else
        m_StateFlags &= ~kMeshDeviceColorOrder;
}

// Writes four floats a vertex. Byte colours are divided by 255 here, so 51 becomes 0.2 and 255
// becomes 1; other stored forms go through the channel copy.
void MeshGeometry::ExtractFloatColors(float* out) const
{
    const VertexData& data = GetVertexData();
    const uint32_t n = GetVertexCount();
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    // At least four components are required because the loop reads four bytes from each vertex.
    if (HasChannel(kShaderChannelColor) && info.format == kChannelFormatColor && info.dimension >= 4)
    {
        uint32_t stride = 0;
        const uint8_t* p = data.GetChannelDataPointer(kShaderChannelColor, 0, stride);
        for (uint32_t v = 0; v < n; ++v, p += stride)
            for (int c = 0; c < 4; ++c)
                out[v * 4 + c] = p[c] / 255.0f;
        return;
    }
    VertexData view;
    view.InitExternal(out, n, kShaderChannelColor, kChannelFormatFloat, 4);
    CopyVertexDataChannels(n, kColorBit, data, view);
}

// ---- Script channel operations ----

void MeshGeometry::SetVertices(const Vector3f* positions, size_t count)
{
    // Tested on the size_t count, before it is narrowed to 32 bits and before anything in the mesh
    // changes.
    if (count > kMeshMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                          GetGeometryContextID());
        return;
    }
    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t oldCount = GetVertexCount();
    // Only a shrinking mesh can leave an index without its vertex, so the scan is skipped
    // otherwise. Going from 100 vertices to 50 with an index of 60 in use is refused and the mesh
    // stays as it was. To shrink below the used vertices, a script has to replace the triangles or
    // clear the mesh first.
    if (n < oldCount && GetIndexCount() > 0)
    {
        const uint16_t* indices = m_Shared->GetIndices();
        for (size_t i = 0; i < GetIndexCount(); ++i)
            if (indices[i] >= n)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                  "referenced by the triangles array.",
                                  GetGeometryContextID());
                return;
            }
    }
    UnshareMeshData();
    // Taken before the resize, which may add the position channel, so that it names the channels
    // that were there already.
    const uint32_t mask = GetChannelMask();
    if (n != oldCount)
    {
        ResizeVertices(n, mask | kPositionBit, 0, kDefaultVertexChannelsLayout, GetStreamLayout());
        // Vertices added at the end have no data in the other channels, so those get defaults.
        // Positions are left out because each of them is written below.
        if (oldCount > 0 && n > oldCount && (mask & ~kPositionBit) != 0)
            m_Shared->vertexData.FillDefaults(oldCount, n - oldCount, mask & ~kPositionBit);
    }
    // Positions stored in another form are laid out again as three floats, since the copy below
    // writes raw Vector3f values.
    if (!ChannelHasFormat(GetVertexData(), kShaderChannelVertex, kChannelFormatFloat, 3))
        AddChannel(kShaderChannelVertex);
    uint32_t stride = 0;
    uint8_t* out = m_Shared->vertexData.GetChannelDataPointer(kShaderChannelVertex, 0, stride);
    // The pointer is null when there is no block to write to, and then only the bookkeeping below
    // takes place.
    if (out != nullptr)
        CopyStridedElements(n, reinterpret_cast<const uint8_t*>(positions), sizeof(Vector3f), out, stride,
                            sizeof(Vector3f));
    // The old count decides whether the bounds are computed again, so it had to be read before the
    // resize.
    PositionsWritten(n, oldCount);
}

// The shared end of the position writers: it marks the data dirty, drops what was derived from the
// old positions and tells the users. `range`, when given, must be the lowest and highest corner of
// the positions just written, and spares the bounds a walk.
void MeshGeometry::PositionsWritten(uint32_t count, uint32_t oldCount, const Vector3f* range)
{
    m_StateFlags |= kMeshVertexDataDirty;
    MarkCollisionDirty();
    m_BoneBounds.clear();
    NotifyGeometryUsers(kMeshNotifyModified);
    // Bounds follow by themselves only when the number of vertices changed. After a write of the
    // same count the old boxes stay until RecalculateBounds is called.
    if (count != oldCount)
    {
        ComputeBounds(range);
        NotifyGeometryUsers(kMeshNotifyBoundsModified);
        GeometryBoundsChanged();
    }
}

// There are three outcomes. Null or empty data removes the channel, a count other than the vertex
// count is logged and changes no channel, and a matching count is written. The source must be
// tightly packed in exactly `format` and `dimension`.
void MeshGeometry::SetChannelFromScript(int channel, const void* data, size_t count, int format, int dimension,
                                        const char* name)
{
    UnshareMeshData();
    if (data == nullptr || count == 0)
    {
        RemoveChannel(channel);
        m_StateFlags |= kMeshVertexDataDirty;
        NotifyGeometryUsers(kMeshNotifyModified);
        if (channel == kShaderChannelColor)
            m_StateFlags &= ~kMeshDeviceColorOrder;
        return;
    }
    // Vertices therefore have to be set before the other channels when a mesh is being built: on a
    // mesh of 0 vertices each non-empty array is refused here.
    if (count != GetVertexCount())
    {
        ErrorFormat("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                    "array.",
                    name);
        return;
    }
    // A channel that already has this form is overwritten in place; otherwise it is added or laid
    // out again first.
    if (!ChannelHasFormat(GetVertexData(), channel, format, dimension))
        AddChannelWithFormat(channel, format, dimension);
    // The size of one source element, which is also its spacing: three floats make 12 bytes, four
    // colour bytes make 4.
    const size_t elementSize = static_cast<size_t>(GetChannelFormatSize(format)) * static_cast<size_t>(dimension);
    uint32_t stride = 0;
    uint8_t* out = m_Shared->vertexData.GetChannelDataPointer(channel, 0, stride);
    if (out != nullptr)
        CopyStridedElements(static_cast<uint32_t>(count), static_cast<const uint8_t*>(data), elementSize, out, stride,
                            elementSize);
    m_StateFlags |= kMeshVertexDataDirty;
    NotifyGeometryUsers(kMeshNotifyModified);
}

void MeshGeometry::SetNormals(const Vector3f* normals, size_t count)
{
    SetChannelFromScript(kShaderChannelNormal, normals, count, kChannelFormatFloat, 3,
                         kScriptChannelNames[kShaderChannelNormal]);
}

void MeshGeometry::SetTangents(const Vector4f* tangents, size_t count)
{
    SetChannelFromScript(kShaderChannelTangent, tangents, count, kChannelFormatFloat, 4,
                         kScriptChannelNames[kShaderChannelTangent]);
}

// A set outside 0 to 3 or a dimension outside 1 to 4 is ignored without a log. The check comes
// first because the channel number also indexes the name table.
void MeshGeometry::SetUVs(int set, const float* data, int dimension, size_t count)
{
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    const int channel = kShaderChannelTexCoord0 + set;
    SetChannelFromScript(channel, data, count, kChannelFormatFloat, dimension, kScriptChannelNames[channel]);
}

void MeshGeometry::SetColors32(const ColorRGBA32* colors, size_t count)
{
    // Repeats the conditions under which SetChannelFromScript alters the channel, since that call
    // returns nothing. It has to be evaluated before the call. After a refused count the old
    // colours stay, and so must their order bit.
    const bool changes = colors == nullptr || count == 0 || count == GetVertexCount();
    SetChannelFromScript(kShaderChannelColor, colors, count, kChannelFormatColor, 4,
                         kScriptChannelNames[kShaderChannelColor]);
    // Only colours that were really written get an order bit. The removal case has already cleared
    // it in SetChannelFromScript.
    if (changes && colors != nullptr && count != 0)
    {
        if (DevicePrefersSwizzledColors())
            m_StateFlags |= kMeshDeviceColorOrder;
        else
            m_StateFlags &= ~kMeshDeviceColorOrder;
    }
}

void MeshGeometry::SetColors(const ColorRGBAf* colors, size_t count)
{
    const bool changes = colors == nullptr || count == 0 || count == GetVertexCount();
    SetChannelFromScript(kShaderChannelColor, colors, count, kChannelFormatFloat, 4,
                         kScriptChannelNames[kShaderChannelColor]);
    // Float colours have no device order, so the bit goes whenever the channel was replaced or
    // removed. A refused array leaves it as it was.
    if (changes)
        m_StateFlags &= ~kMeshDeviceColorOrder;
}

// Decides whether the sources can be written as one new vertex block, and collects their mask and
// formats for it. Only channel, dimension and count are looked at, not the data pointers, so
// SetTexelQuadGrid can ask with null data. When the result is false, `mask` and `formats` may be
// half filled.
bool MeshGeometry::FloatChannelsFitOneLayout(const FloatChannelSource* sources, int sourceCount, uint32_t& mask,
                                             VertexChannelsLayout& formats) const
{
    const size_t count = sourceCount > 0 ? sources[0].count : 0;
    // Positions must come first with three floats and a count within the vertex limit. Skin and
    // blend shapes would need the skinned streams. A smaller count is accepted only without
    // indices, because SetVertices would have to check those against it.
    bool together = sourceCount > 0 && sources[0].channel == kShaderChannelVertex && sources[0].dimension == 3 &&
                    count > 0 && count <= kMeshMaxVertexCount && m_Shared->skin.empty() && m_Shapes.channels.empty() &&
                    (count >= GetVertexCount() || GetIndexCount() == 0);
    mask = 0;
    formats = kDefaultVertexChannelsLayout;
    for (int i = 0; together && i < sourceCount; ++i)
    {
        const FloatChannelSource& s = sources[i];
        const bool dimensionFits = s.channel == kShaderChannelVertex || s.channel == kShaderChannelNormal
                                       ? s.dimension == 3
                                   : s.channel == kShaderChannelTangent || s.channel == kShaderChannelColor
                                       ? s.dimension == 4
                                       : s.dimension >= 1 && s.dimension <= 4;
        // The range test stands before the shift by the channel number. The mask test refuses a
        // channel named twice, and each source has to match the count of the positions.
        together = s.channel >= 0 && s.channel < kShaderChannelCount && (mask & (1u << s.channel)) == 0 &&
                   s.count == count && dimensionFits;
        if (together)
        {
            mask |= 1u << s.channel;
            formats.channels[s.channel] = {static_cast<uint8_t>(kChannelFormatFloat),
                                           static_cast<uint8_t>(s.dimension)};
        }
    }
    // The mesh may not have a channel the sources do not bring, because the new block is made
    // without keeping old contents. If it has colours and only positions and uv are given, the
    // setters run one by one instead and the colours survive.
    return together && (GetChannelMask() & ~mask) == 0;
}

// Returns true only when the positions were written as one block with the others, and `range` is
// filled in that case alone. On false, the setters may still have written the data.
bool MeshGeometry::SetFloatChannels(const FloatChannelSource* sources, int sourceCount, Vector3f* range)
{
    const size_t count = sourceCount > 0 ? sources[0].count : 0;
    uint32_t mask = 0;
    VertexChannelsLayout formats;
    bool together = FloatChannelsFitOneLayout(sources, sourceCount, mask, formats);
    // A null array means removing the channel, which only the separate setters handle.
    for (int i = 0; together && i < sourceCount; ++i)
        together = sources[i].data != nullptr;
    if (!together)
    {
        // The setters run in the order of the sources, each with its own checks and logs.
        // Positions should come first, since the others are compared with the vertex count.
        for (int i = 0; i < sourceCount; ++i)
        {
            const FloatChannelSource& s = sources[i];
            if (s.channel == kShaderChannelVertex)
                SetVertices(reinterpret_cast<const Vector3f*>(s.data), s.count);
            else if (s.channel == kShaderChannelNormal)
                SetNormals(reinterpret_cast<const Vector3f*>(s.data), s.count);
            else if (s.channel == kShaderChannelTangent)
                SetTangents(reinterpret_cast<const Vector4f*>(s.data), s.count);
            else if (s.channel == kShaderChannelColor)
                SetColors(reinterpret_cast<const ColorRGBAf*>(s.data), s.count);
            else
                SetUVs(s.channel - kShaderChannelTexCoord0, s.data, s.dimension, s.count);
        }
        return false;
    }
    UnshareMeshData();
    // Read before the resize, because PositionsWritten compares it with the new count.
    const uint32_t oldCount = GetVertexCount();
    const uint32_t n = static_cast<uint32_t>(count);
    // Every channel of the new layout is written below: nothing to keep, nothing to clear. A layout
    // refused or a block not had leaves no channels, and nothing is written.
    (void)m_Shared->vertexData.ResizeForOverwrite(n, mask, GetStreamLayout(), formats);
    // Block by block, every channel of a block before the next: each cache line of the interleaved
    // block is fetched once, not once a channel.
    // The positions' range is folded over each block while it is at hand, in the order the bounds walk
    // would take afterwards.
    constexpr uint32_t kBlockVertices = 256;
    Vector3f folded[2];
    bool positionsWritten = false;
    for (uint32_t first = 0; first < n; first += kBlockVertices)
    {
        // 600 vertices go as blocks of 256, 256 and 88.
        const uint32_t m = std::min(kBlockVertices, n - first);
        for (int i = 0; i < sourceCount; ++i)
        {
            const size_t bytes = sizeof(float) * static_cast<size_t>(sources[i].dimension);
            uint32_t stride = 0;
            // Asked for again for each block with `first` as the start vertex, so `out` already
            // points at the block's own first vertex. The source offset is bytes times `first`.
            uint8_t* out = m_Shared->vertexData.GetChannelDataPointer(sources[i].channel, first, stride);
            if (out == nullptr)
                continue;
            CopyStridedElements(m, reinterpret_cast<const uint8_t*>(sources[i].data) + bytes * first, bytes, out,
                                stride, bytes);
            if (sources[i].channel != kShaderChannelVertex)
                continue;
            // The first block seeds the fold with vertex 0 and adds the m - 1 that follow; later
            // blocks add all of their m. The fold reads the copied vertices, not the source: its
            // four-float loads need spare bytes after the last position, which the vertex block
            // has and a caller's array need not have.
            if (first == 0)
            {
                folded[0] = folded[1] = PositionAt(out, stride, 0);
                ExtendPositionRange(
                    out, stride, m - 1, [](uint32_t k) { return size_t(k) + 1; }, folded[0], folded[1]);
                positionsWritten = true;
            }
            else
                ExtendPositionRange(
                    out, stride, m, [](uint32_t k) { return size_t(k); }, folded[0], folded[1]);
        }
    }
    // The colours on this path are floats, so a device order bit left by earlier byte colours no
    // longer applies.
    if (mask & kColorBit)
        m_StateFlags &= ~kMeshDeviceColorOrder;
    // When the positions could not be written, null is passed so that ComputeBounds does not take
    // the unset corners for a range.
    PositionsWritten(n, oldCount, positionsWritten ? folded : nullptr);
    if (positionsWritten && range != nullptr)
    {
        range[0] = folded[0];
        range[1] = folded[1];
    }
    return positionsWritten;
}

namespace
{
// A texel's coordinate along one side of the grid, and its clip-space position.
inline float TexelRatio(int32_t index, float size)
{
    return static_cast<float>(index) / size;
}
// Maps 0 .. 1 to -1 .. 1: a ratio of 0.25 gives -0.5 and 0.5 gives 0.
inline float ClipOf(float ratio)
{
    return 2.0f * ratio - 1.0f;
}

// The texel of a grid's quad q, where its texels do not run in order: the sum wraps as a script's does.
inline void TexelOfQuad(int32_t firstTexel, uint32_t q, int32_t width, int32_t& column, int32_t& row)
{
    // Added as unsigned, where wrapping is defined. The remainder and quotient truncate toward
    // zero, so texel -3 with a width of 4 gives column -3 and row 0. The width must not be 0, nor
    // -1 when the texel is the lowest int; SetTexelQuadGrid refuses both beforehand.
    const int32_t texel = static_cast<int32_t>(static_cast<uint32_t>(firstTexel) + q);
    column = texel % width;
    row = texel / width;
}

// A quad's four vertices where position, first and second uv sets lie packed one after another, 28 bytes a
// vertex: each vertex as two 16-byte stores, the second's last lane landing on the next vertex's first (its
// own position's x, or the next quad's, written over) and past the last vertex into the block's slack.
struct PackedQuadWriter
{
    // The first byte of the vertex block. Quad q starts 112 bytes times q further on, which is
    // four vertices of seven floats.
    uint8_t* out;
#if defined(__SSE2__)
    void operator()(uint32_t q, float px, float py, float x, float y) const
    {
        const __m128 v = _mm_setr_ps(px, py, x, y);
        const __m128 ones = _mm_set1_ps(1.0f);
        // (px, py, 1, 0) and (px, py, 1, 1): the position and the corner's x.
        const __m128 corner = _mm_setr_ps(1.0f, 0.0f, 1.0f, 1.0f);
        const __m128 left = _mm_shuffle_ps(v, corner, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 right = _mm_shuffle_ps(v, corner, _MM_SHUFFLE(3, 2, 1, 0));
        // (cy, x, y, px): the corner's y and the texel.
        const __m128 texel = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 0));
        const __m128 bottom = _mm_move_ss(texel, _mm_setzero_ps());
        const __m128 top = _mm_move_ss(texel, ones);
        float* p = reinterpret_cast<float*>(out + size_t(112) * q);
        // Vertex k of the quad starts at float 7k. Its second store covers floats 7k + 4 to 7k +
        // 7, and the last of those is the next vertex's x, so the stores must go upward. The final
        // one reaches float 28, the start of the next quad, which is why the quads have to be
        // written in ascending order too.
        _mm_storeu_ps(p, left);
        _mm_storeu_ps(p + 4, bottom);
        _mm_storeu_ps(p + 7, right);
        _mm_storeu_ps(p + 11, bottom);
        _mm_storeu_ps(p + 14, left);
        _mm_storeu_ps(p + 18, top);
        _mm_storeu_ps(p + 21, right);
        _mm_storeu_ps(p + 25, top);
    }
#else
    void operator()(uint32_t q, float px, float py, float x, float y) const
    {
        for (int k = 0; k < 4; ++k)
        {
            // The corners run (0,0), (1,0), (0,1), (1,1) for k = 0 to 3: the low bit gives x, the
            // high bit y. The triangles 0, 1, 2 and 1, 2, 3 rest on this order.
            const float vertex[7] = {px, py, 1.0f, float(k & 1), float(k >> 1), x, y};
            std::memcpy(out + size_t(112) * q + size_t(28) * k, vertex, sizeof vertex);
        }
    }
#endif
};

// The same quad into any layout of the three channels.
struct StridedQuadWriter
{
    // The three pointers may lead into one interleaved block or into separate arrays.
    // SetTexelQuadGrid uses it both ways, with strides of 12, 8 and 8 for its arrays.
    uint8_t* positions;
    uint8_t* uv;
    uint8_t* uv2;
    uint32_t positionStride, uvStride, uv2Stride;
    void operator()(uint32_t q, float px, float py, float x, float y) const
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            const size_t v = size_t(4) * q + k;
            const float position[3] = {px, py, 1.0f}, corner[2] = {float(k & 1), float(k >> 1)}, texel[2] = {x, y};
            std::memcpy(positions + positionStride * v, position, sizeof position);
            std::memcpy(uv + uvStride * v, corner, sizeof corner);
            std::memcpy(uv2 + uv2Stride * v, texel, sizeof texel);
        }
    }
};

// Every quad of the grid through `write`. Texels in order walk along the rows, each column's coordinate
// divided once (a table when the quads pass a row); otherwise each texel is divided on its own.
template <class Writer>
void WriteTexelQuads(const Writer& write, uint32_t quadCount, int32_t firstTexel, int32_t width, int32_t height,
                     bool inOrder)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Without order a texel can be negative or wrap, so neither the column table nor the walk
    // along the rows applies.
    if (!inOrder)
    {
        for (uint32_t q = 0; q < quadCount; ++q)
        {
            int32_t column = 0, row = 0;
            TexelOfQuad(firstTexel, q, width, column, row);
            const float x = TexelRatio(column, w), y = TexelRatio(row, h);
            write(q, ClipOf(x), ClipOf(y), x, y);
        }
        return;
    }
    dynamic_array<float> columns(kMemTempAlloc);
    // A table of `width` entries pays only when at least that many quads will use it. For a few
    // quads on a very wide grid each column is divided as it comes.
    const bool table = static_cast<uint32_t>(width) <= quadCount;
    if (table)
    {
        columns.resize_uninitialized(static_cast<size_t>(width));
        for (int32_t c = 0; c < width; ++c)
            columns[static_cast<size_t>(c)] = TexelRatio(c, w);
    }
    // `inOrder` promises a first texel of 0 or more and a positive width, so both values are
    // non-negative and the column can index the table.
    int32_t column = firstTexel % width, row = firstTexel / width;
    uint32_t q = 0;
    while (q < quadCount)
    {
        const float y = TexelRatio(row, h), py = ClipOf(y);
        // The run ends with the row or with the quads. With width 4, first texel 6 and 5 quads,
        // the walk starts at column 2 of row 1, takes 2 quads to the end of that row, then 3 quads
        // from column 0 of row 2. The row's coordinate is computed once for each run.
        const uint32_t end = std::min<uint32_t>(quadCount, q + static_cast<uint32_t>(width - column));
        for (; q < end; ++q, ++column)
        {
            const float x = table ? columns[static_cast<size_t>(column)] : TexelRatio(column, w);
            write(q, ClipOf(x), py, x, y);
        }
        column = 0;
        ++row;
    }
}

// The triangles of `quads` quads one after another from vertex 0.
void StoreQuadList(const void*, uint32_t count, uint16_t* out)
{
    // Has the form of an index writer, so StoreIndices can call it; the source pointer is not
    // used. `count` is expected to be a multiple of six. The pattern is the one IsQuadList
    // recognises, with a first vertex of 0.
    const uint32_t quads = count / 6;
    uint32_t q = 0;
#if defined(__SSE2__)
    // Four quads are three vectors of eight; each next four quads 16 vertices on.
    __m128i e0 = _mm_setr_epi16(0, 1, 2, 1, 2, 3, 4, 5), e1 = _mm_setr_epi16(6, 5, 6, 7, 8, 9, 10, 9),
            e2 = _mm_setr_epi16(10, 11, 12, 13, 14, 13, 14, 15);
    const __m128i step = _mm_set1_epi16(16);
    for (; q + 4 <= quads; q += 4)
    {
        __m128i* p = reinterpret_cast<__m128i*>(out + 6 * q);
        _mm_storeu_si128(p, e0);
        _mm_storeu_si128(p + 1, e1);
        _mm_storeu_si128(p + 2, e2);
        e0 = _mm_add_epi16(e0, step);
        e1 = _mm_add_epi16(e1, step);
        e2 = _mm_add_epi16(e2, step);
    }
#endif
    for (; q < quads; ++q)
    {
        const uint16_t a = static_cast<uint16_t>(4 * q);
        uint16_t* t = out + 6 * q;
        t[0] = a;
        t[1] = t[3] = static_cast<uint16_t>(a + 1);
        t[2] = t[4] = static_cast<uint16_t>(a + 2);
        t[5] = static_cast<uint16_t>(a + 3);
    }
}
} // namespace

bool MeshGeometry::SetTexelQuadGrid(uint32_t quadCount, int32_t firstTexel, int32_t width, int32_t height)
{
    // These refusals come before anything changes, so on false the mesh is as it was. A width of 0
    // would make the texel's remainder a division by zero. The height only divides as a float and
    // is not refused.
    if (quadCount == 0 || quadCount > kMaxTexelQuadGridQuads || width == 0)
        return false;
    // The lowest int over -1 has no quotient; the texels from firstTexel on meet it when they wrap to it.
    constexpr uint32_t kLowest = static_cast<uint32_t>(std::numeric_limits<int32_t>::min());
    // The unsigned difference is the number of steps from the first texel up to the lowest int.
    // From 2147483647 it is 1, so two quads would reach it and one would not.
    if (width == -1 && kLowest - static_cast<uint32_t>(firstTexel) < quadCount)
        return false;
    const uint32_t n = 4 * quadCount;
    // True when the texels count upward without passing the highest int: the first one plus
    // quadCount - 1 must still fit. The comparison subtracts on the right so that nothing
    // overflows.
    const bool inOrder = firstTexel >= 0 && width > 0 &&
                         static_cast<uint32_t>(firstTexel) <=
                             static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - (quadCount - 1);
    // Only the shape of the channels is described here. The null data is never read, since
    // FloatChannelsFitOneLayout does not look at it.
    const FloatChannelSource channels[3] = {{kShaderChannelVertex, nullptr, 3, n},
                                            {kShaderChannelTexCoord0, nullptr, 2, n},
                                            {kShaderChannelTexCoord1, nullptr, 2, n}};
    // The triangles from an array, through SetIndices' checks.
    const auto setTriangles = [this, quadCount]
    {
        dynamic_array<uint16_t> triangles(kMemTempAlloc);
        triangles.resize_uninitialized(size_t(6) * quadCount);
        StoreQuadList(nullptr, 6 * quadCount, triangles.data());
        // One sub-mesh is left before its indices are set. This has to run after the vertices are
        // in place, because SetIndices refuses an index at or above the vertex count.
        SetSubMeshCount(1, false);
        SetIndices(triangles.data(), 6 * quadCount, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    };
    uint32_t mask = 0;
    VertexChannelsLayout formats;
    if (!FloatChannelsFitOneLayout(channels, 3, mask, formats))
    {
        // The setters in turn, from arrays, with their checks and logs.
        dynamic_array<float> block(kMemTempAlloc);
        // Seven floats a vertex, as three arrays one after another: for one quad (n = 4) the
        // positions take floats 0 to 11, the first uv set 12 to 19 and the second 20 to 27.
        block.resize_uninitialized(size_t(7) * n);
        float* positions = block.data();
        float* uv = positions + size_t(3) * n;
        float* uv2 = uv + size_t(2) * n;
        WriteTexelQuads(StridedQuadWriter{reinterpret_cast<uint8_t*>(positions), reinterpret_cast<uint8_t*>(uv),
                                          reinterpret_cast<uint8_t*>(uv2), 12, 8, 8},
                        quadCount, firstTexel, width, height, inOrder);
        const FloatChannelSource sources[3] = {{kShaderChannelVertex, positions, 3, n},
                                               {kShaderChannelTexCoord0, uv, 2, n},
                                               {kShaderChannelTexCoord1, uv2, 2, n}};
        SetFloatChannels(sources, 3);
        setTriangles();
        return true;
    }
    UnshareMeshData();
    const uint32_t oldCount = GetVertexCount();
    (void)m_Shared->vertexData.ResizeForOverwrite(n, mask, GetStreamLayout(), formats);
    VertexData& data = m_Shared->vertexData;
    uint32_t positionStride = 0, uvStride = 0, uv2Stride = 0;
    // Fetched after the resize, which may have replaced the block. Each stride is filled by its
    // own call.
    uint8_t* positions = data.GetChannelDataPointer(kShaderChannelVertex, 0, positionStride);
    uint8_t* uv = data.GetChannelDataPointer(kShaderChannelTexCoord0, 0, uvStride);
    uint8_t* uv2 = data.GetChannelDataPointer(kShaderChannelTexCoord1, 0, uv2Stride);
    if (positions == nullptr || uv == nullptr || uv2 == nullptr)
    {
        // No block (a layout refused, memory not had): nothing written, as SetFloatChannels leaves it.
        PositionsWritten(n, oldCount);
        setTriangles();
        return true;
    }
    // PackedQuadWriter is used only if the layout is exactly its own: 28 bytes a vertex, the uv
    // sets at 12 and 20, and the 4 bytes its last store spills still within the 16 bytes after the
    // block's data. Any other layout takes the strided writer.
    const bool packed = positionStride == 28 && uvStride == 28 && uv2Stride == 28 && uv == positions + 12 &&
                        uv2 == positions + 20 &&
                        positions + size_t(28) * n + 4 <= data.GetDataPtr() + data.GetDataSize() + 16;
    if (packed)
    {
        WriteTexelQuads(PackedQuadWriter{positions}, quadCount, firstTexel, width, height, inOrder);
        // The last vertex's spill lands past the block: the slack stays clear.
        std::memset(positions + size_t(28) * n, 0, 4);
    }
    else
        WriteTexelQuads(StridedQuadWriter{positions, uv, uv2, positionStride, uvStride, uv2Stride}, quadCount,
                        firstTexel, width, height, inOrder);
    // The positions' range. Texels in order on a grid of some height hold no NaN and no -0, and each side's
    // coordinate grows with its index: the fold's lowest and highest corner are the extreme columns' and
    // rows'. Otherwise the walk the bounds take.
    Vector3f range[2];
    // A negative height would make the row coordinate fall as the row grows, and a height of 0
    // gives infinities or NaN, so both take the walk. `inOrder` already implies a positive width.
    if (inOrder && height > 0)
    {
        // With width 4, height 4, first texel 6 and 5 quads the last texel is 10, so the rows are
        // 1 and 2. More than one row means the walk passed both the last column and column 0, so x
        // runs over columns 0 to 3. The corners are (-1, -0.5, 1) and (0.5, 0, 1).
        const uint32_t last = static_cast<uint32_t>(firstTexel) + (quadCount - 1);
        const int32_t firstRow = firstTexel / width, lastRow = static_cast<int32_t>(last) / width;
        const bool oneRow = firstRow == lastRow;
        const int32_t lowColumn = oneRow ? firstTexel % width : 0;
        const int32_t highColumn = oneRow ? static_cast<int32_t>(last) % width : width - 1;
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        range[0] = Vector3f(ClipOf(TexelRatio(lowColumn, w)), ClipOf(TexelRatio(firstRow, h)), 1.0f);
        range[1] = Vector3f(ClipOf(TexelRatio(highColumn, w)), ClipOf(TexelRatio(lastRow, h)), 1.0f);
    }
    else
        PositionRange(positions, positionStride, n, range[0], range[1]);
    // The vertices are finished before the triangles, so the sub-mesh box computed by StoreIndices
    // already sees the new positions.
    PositionsWritten(n, oldCount, range);
    // The triangles as one sub-mesh's SetIndices stores them: every index below the vertex count, their
    // range the whole block.
    SetSubMeshCount(1, false);
    // The checks of SetIndices are passed over, so the arguments have to be right by construction:
    // indices from 0 to n - 1, and a quad list over each vertex, which lets the sub-mesh box be
    // taken from `range` without a walk.
    StoreIndices(StoreQuadList, nullptr, 6 * quadCount, 0, kMeshTopologyTriangles, 0, 0, n - 1, range, true);
    return true;
}

// Without a colour channel `out` is left untouched. Otherwise it must hold one colour for each
// vertex; four-byte colours are copied as they are and other forms converted.
void MeshGeometry::GetColors32(ColorRGBA32* out) const
{
    const VertexData& data = GetVertexData();
    if (!HasChannel(kShaderChannelColor))
        return;
    const uint32_t n = GetVertexCount();
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    if (info.format == kChannelFormatColor && info.dimension == 4)
    {
        uint32_t stride = 0;
        const uint8_t* p = data.GetChannelDataPointer(kShaderChannelColor, 0, stride);
        for (uint32_t v = 0; v < n; ++v, p += stride)
            std::memcpy(&out[v], p, 4);
        return;
    }
    VertexData view;
    view.InitExternal(out, n, kShaderChannelColor, kChannelFormatColor, 4);
    CopyVertexDataChannels(n, kColorBit, data, view);
}

// ---- Indices ----

namespace
{
// Appends a sub-mesh as a triangle list; false (logged) for lines and points.
bool AppendSubMeshTriangles(const SharedMeshData& data, const SubMesh& sub, dynamic_array<int32_t>& out,
                            int32_t context)
{
    // Appends without clearing, which lets GetTriangles join the sub-meshes into one list. The
    // count is already limited to the index array.
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(data, sub, count);
    switch (sub.topology)
    {
    case kMeshTopologyTriangles:
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(indices[i]);
        return true;
    case kMeshTopologyQuads:
        // Indices left over from an incomplete quad are ignored. A quad 0, 1, 2, 3 is cut along
        // its first and third corner into 0, 1, 2 and 0, 2, 3, as BuildTriangleForms does it.
        for (uint32_t q = 0; q + 4 <= count; q += 4)
        {
            const int32_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            const int32_t six[6] = {a, b, c, a, c, d};
            out.insert(out.end(), six, six + 6);
        }
        return true;
    case kMeshTopologyTriangleStrip:
        AppendStripTriangles(indices, static_cast<int>(count), out);
        return true;
    default:
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", context);
        return false;
    }
}
} // namespace

void MeshGeometry::GetTriangles(dynamic_array<int32_t>& out) const
{
    out.clear();
    // The result for each sub-mesh is not looked at: one of lines or points logs its error and
    // adds nothing, and the others still follow.
    for (const SubMesh& sub : m_Shared->subMeshes)
        AppendSubMeshTriangles(*m_Shared, sub, out, GetGeometryContextID());
}

bool MeshGeometry::GetTriangles(dynamic_array<int32_t>& out, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetGeometryContextID());
        return false;
    }
    // Cleared only after the index check, so a wrong sub-mesh leaves the caller's array as it was.
    // With lines or points it is cleared and stays empty.
    out.clear();
    return AppendSubMeshTriangles(*m_Shared, GetSubMesh(subMesh), out, GetGeometryContextID());
}

// Gives the stored indices in the sub-mesh's own topology, with no conversion to triangles, so
// lines, strips and quads come back as they were set.
bool MeshGeometry::GetIndices(dynamic_array<int32_t>& out, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetGeometryContextID());
        return false;
    }
    out.clear();
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(*m_Shared, GetSubMesh(subMesh), count);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(indices[i]);
    return true;
}

// Checks and ranges the indices, then leaves the writing to StoreIndices; on false nothing in the
// mesh has changed. Indices are 32-bit unless the flags say 16-bit. `positionRange`, if given,
// must be the range of the mesh's current positions.
bool MeshGeometry::SetIndices(const void* indices, uint32_t count, int subMesh, int topology, uint32_t flags,
                              const Vector3f* positionRange)
{
    const int32_t context = GetGeometryContextID();
    // A resize without data sets only the length and is the one case where null may come with a
    // count above zero.
    const bool resizeOnly = (flags & kMeshIndicesResizeOnly) != 0;
    const bool wide = (flags & kMeshIndices16Bit) == 0;
    if (indices == nullptr && count != 0 && !resizeOnly)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", context);
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", context);
        return false;
    }
    // Applies to a bare resize as well. The other topologies are not held to a multiple.
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          context);
        return false;
    }
    // The indices' range, which checks them and gives the sub-mesh its vertex range.
    uint32_t lowest = 0, highest = 0;
    if (!resizeOnly && count > 0)
    {
        if (wide)
            IndexRange(static_cast<const uint32_t*>(indices), count, lowest, highest);
        else
            IndexRange(static_cast<const uint16_t*>(indices), count, lowest, highest);
        const uint32_t vertexCount = GetVertexCount();
        // One comparison covers the whole list, since the highest index decides. On a mesh with no
        // vertices any index is refused.
        if (highest >= vertexCount)
        {
            ErrorFormatObject(context,
                              "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                              "IndexCount: %d, VertexCount: %d",
                              static_cast<int>(count), static_cast<int>(vertexCount));
            return false;
        }
    }

    // A bare resize, or no indices, writes none.
    IndexWriter write = nullptr;
    // With no writer StoreIndices takes the resize path, so `lowest` and `highest`, still 0 in
    // that case, are not used.
    if (!resizeOnly && count > 0)
        write = wide ? StoreNarrowedIndices : StoreIndicesAsGiven;
    StoreIndices(write, indices, count, subMesh, topology, flags, lowest, highest, positionRange, false);
    return true;
}

// Trusts its arguments: the sub-mesh must exist, and `lowest` and `highest` must be the true range
// of what `write` will store, each index being below the vertex count. A null `write` asks for a
// bare resize. `quadList` promises a quad list from vertex 0 over each vertex.
void MeshGeometry::StoreIndices(IndexWriter write, const void* indices, uint32_t count, int subMesh, int topology,
                                uint32_t flags, uint32_t lowest, uint32_t highest, const Vector3f* positionRange,
                                bool quadList)
{
    const bool resizeOnly = write == nullptr;
    UnshareMeshData();
    SharedMeshData& data = *m_Shared;
    dynamic_array<SubMesh>& subs = data.subMeshes;
    SubMesh& sub = subs[static_cast<size_t>(subMesh)];
    const size_t size = data.indexBuffer.size();
    // A sub-mesh's start and old length are limited to the buffer, so the erase and move below
    // stay inside it even if the stored numbers reach past the end.
    const size_t begin = std::min<size_t>(sub.firstByte, size);
    const size_t oldBytes = std::min<size_t>(2ull * sub.indexCount, size - begin);
    const size_t newBytes = 2ull * count;
    uint8_t* bytes = nullptr;
    if (newBytes < oldBytes)
    {
        // Cuts the surplus out and closes the gap. With three sub-meshes of 6 indices, giving the
        // middle one 3 removes bytes 18 to 23, and the third then starts at byte 18 instead of 24.
        data.indexBuffer.erase(data.indexBuffer.begin() + begin + newBytes,
                               data.indexBuffer.begin() + begin + oldBytes);
    }
    else if (newBytes > oldBytes)
    {
        const size_t grow = newBytes - oldBytes;
        // At least doubles the capacity, so a sub-mesh that grows a little at a time does not move
        // the buffer on each call.
        if (data.indexBuffer.capacity() < size + grow)
            data.indexBuffer.reserve(std::max(size + grow, data.indexBuffer.capacity() * 2));
        data.indexBuffer.resize_uninitialized(size + grow);
        bytes = data.indexBuffer.data();
        // The tail may overlap its new place, hence memmove. With three sub-meshes of 6 indices,
        // growing the middle one to 9 moves the 12 bytes at 24 up to 30. `bytes` is read after the
        // resize because the buffer may have moved.
        std::memmove(bytes + begin + newBytes, bytes + begin + oldBytes, size - begin - oldBytes);
        // Indices given are written over the whole grown range below; only a bare resize clears it.
        if (resizeOnly)
            std::memset(bytes + begin + oldBytes, 0, grow);
    }
    sub.firstByte = static_cast<uint32_t>(begin);
    sub.indexCount = count;
    sub.topology = topology;
    // Sub-meshes lie one after another in the buffer, so each later start follows from the one
    // before it. This must come after the new index count is set.
    for (size_t i = static_cast<size_t>(subMesh) + 1; i < subs.size(); ++i)
        subs[i].firstByte = subs[i - 1].firstByte + 2 * subs[i - 1].indexCount;
    if (!resizeOnly)
    {
        write(indices, count, reinterpret_cast<uint16_t*>(data.indexBuffer.data() + begin));
        sub.firstVertex = lowest;
        // The range includes both ends: lowest 4 and highest 11 make 8 vertices.
        sub.vertexCount = highest - lowest + 1;
    }
    else
        CalculateSubMeshVertexRange(subMesh);
    if ((flags & kMeshIndicesKeepBounds) == 0)
    {
        // Indices that came through a writer are known to be in range. Those kept by a bare resize
        // are not checked again, so the bounds code is told to look.
        RecalculateSubMeshBounds(subMesh, !resizeOnly, positionRange, quadList);
        NotifyGeometryUsers(kMeshNotifyBoundsModified);
        GeometryBoundsChanged();
    }
    // The tail shared by both paths: bone boxes and collision data are dropped even when the
    // caller asked to keep the bounds.
    m_StateFlags |= kMeshIndexDataDirty;
    MarkCollisionDirty();
    m_BoneBounds.clear();
    NotifyGeometryUsers(kMeshNotifyModified);
}

// A negative or unchanged count does nothing, and an unchanged one does not unshare either.
void MeshGeometry::SetSubMeshCount(int count, bool recalculateBounds)
{
    if (count < 0 || count == GetSubMeshCount())
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_Shared;
    if (count == 0)
    {
        data.indexBuffer.clear();
        data.subMeshes.clear();
    }
    else if (count < GetSubMeshCount())
    {
        // The sub-meshes lie in order, so the buffer is cut where the first one dropped begins.
        // This has to be read before the sub-mesh array shrinks.
        data.indexBuffer.resize_uninitialized(
            std::min<size_t>(data.subMeshes[static_cast<size_t>(count)].firstByte, data.indexBuffer.size()));
        data.subMeshes.resize_uninitialized(static_cast<size_t>(count));
    }
    else
    {
        // New sub-meshes start at the end of the buffer, so SetIndices on them appends. Bounds are
        // recalculated only when sub-meshes are added, and only if asked for.
        SubMesh added;
        added.firstByte = static_cast<uint32_t>(data.indexBuffer.size());
        data.subMeshes.resize_initialized(static_cast<size_t>(count), added);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

void MeshGeometry::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& data = *m_Shared;
    // Read first, because the mask may be empty by the time SetChannelsDirty needs to know which
    // channels the mesh had.
    const uint32_t previousMask = GetChannelMask();
    data.subMeshes.clear();
    // The mesh goes back to one default sub-mesh, as after construction, not to none.
    data.subMeshes.resize_initialized(1, SubMesh());
    m_Shapes.Clear();
    data.indexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        // Keeping the layout sets the vertex count to 0 and leaves the channels and their streams
        // in place. Otherwise an empty VertexData with the same memory label is swapped in, and
        // the old block goes away with `empty` at the end of the scope.
        if (keepVertexLayout)
            ResizeVertices(0, previousMask, 0, kDefaultVertexChannelsLayout, GetStreamLayout());
        else
        {
            VertexData empty;
            empty.SetMemLabel(data.vertexData.GetMemLabel());
            data.vertexData.Swap(empty);
            m_StateFlags |= kMeshVertexDataDirty;
        }
    }
    if (!data.skin.empty())
        data.skin.clear_dealloc();
    m_StateFlags &= ~kMeshDeviceColorOrder;
    // The reduced weight tables and the remembered highest bone index belong to the skin just
    // removed.
    ClearSkinCaches();
    SetChannelsDirty(previousMask, true);
}

// ---- Bounds and normals ----

void MeshGeometry::ComputeBounds(const Vector3f* range)
{
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    if (n == 0 || !HasChannel(kShaderChannelVertex))
        m_LocalAABB = AABB::Zero();
    else
    {
        dynamic_array<Vector3f> scratch(kMemTempAlloc);
        uint32_t stride = 0;
        const uint8_t* positions = PositionsOf(*this, scratch, stride);
        Vector3f lo, hi;
        // A range at hand replaces only the walk over the base positions. Blend shapes still widen
        // it below.
        if (range != nullptr)
        {
            lo = range[0];
            hi = range[1];
        }
        else
            PositionRange(positions, stride, n, lo, hi);
        // Each blend-shape offset is added to its vertex's base position on its own, and records
        // that name a vertex past the end are skipped. The sub-mesh boxes below are made from the
        // base positions alone.
        for (const BlendShapeVertex& v : m_Shapes.vertices)
        {
            if (v.index >= n)
                continue;
            const Vector3f moved = PositionAt(positions, stride, v.index) + v.vertex;
            lo = Min(lo, moved);
            hi = Max(hi, moved);
        }
        m_LocalAABB = BoundsOfMinMax(lo, hi);
    }
    for (int i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

void MeshGeometry::RecalculateBounds()
{
    ComputeBounds();
    NotifyGeometryUsers(kMeshNotifyBoundsModified);
    GeometryBoundsChanged();
}

// `indicesInRange` promises that each index is below the vertex count and saves the look for
// larger ones. `positionRange` is the range of all positions and is used only when the indices
// turn out to cover each vertex. `quadListOverEveryVertex` skips even the test for that pattern.
void MeshGeometry::RecalculateSubMeshBounds(int subMesh, bool indicesInRange, const Vector3f* positionRange,
                                            bool quadListOverEveryVertex)
{
    UnshareMeshData();
    SubMesh& sub = m_Shared->subMeshes[static_cast<size_t>(subMesh)];
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(*m_Shared, sub, count);
    const uint32_t n = GetVertexCount();
    if (count == 0 || n == 0 || !HasChannel(kShaderChannelVertex))
    {
        sub.localAABB = AABB::Zero();
        return;
    }
    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    uint32_t stride = 0;
    const uint8_t* positions = PositionsOf(*this, scratch, stride);
    // Starts from an inside-out box, so that the first position counted replaces both corners.
    Vector3f lo(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity());
    Vector3f hi = lo * -1.0f;
    // The fold takes the later of equal values and starts again after a NaN, so a vertex named again
    // later leaves no trace of its earlier visit: the fold over the indices is the fold over the vertices
    // in the order of their last visits. A list of quads visits its vertices last in their own order,
    // and the walk goes along them, four a quad instead of six through the indices; over every vertex
    // it is the walk that gave the positions' range, when that is at hand.
    uint32_t first = 0;
    if (quadListOverEveryVertex || IsQuadList(indices, count, n, first))
    {
        // Valid only if the quads use each vertex once: 12 indices from vertex 0 on a mesh of 8
        // vertices qualify, while on a mesh of 10 they leave two vertices out and the walk is
        // made.
        if (positionRange != nullptr && first == 0 && count / 6 * 4 == n)
        {
            lo = positionRange[0];
            hi = positionRange[1];
        }
        else
            ExtendPositionRange(
                positions, stride, count / 6 * 4, [first](uint32_t i) { return size_t(first) + i; }, lo, hi);
    }
    else
    {
        // Indices past the vertices (stored data) are passed over; a first look for any keeps the walk
        // plain.
        uint32_t top = 0;
        // When the caller vouches for the indices, `top` stays 0 and is below n, so the plain walk
        // is taken.
        if (!indicesInRange)
            for (uint32_t i = 0; i < count; ++i)
                top = std::max<uint32_t>(top, indices[i]);
        if (top < n)
            ExtendPositionRange(
                positions, stride, count, [indices](uint32_t i) { return size_t(indices[i]); }, lo, hi);
        else
            for (uint32_t i = 0; i < count; ++i)
                if (indices[i] < n)
                    ExtendPositionRange(
                        positions, stride, 1, [&](uint32_t) { return size_t(indices[i]); }, lo, hi);
    }
    // Still inside out means that no index named a vertex, and the box is zero. The comparison is
    // also false when x ends as NaN, which gives a zero box as well.
    sub.localAABB = lo.x <= hi.x ? BoundsOfMinMax(lo, hi) : AABB::Zero();
}

void MeshGeometry::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    if (n > 0)
    {
        // The loops below read and write raw Vector3f values, so both channels must be three
        // floats first. The pointers are fetched only after these calls, since adding a channel
        // can move the block.
        if (!ChannelHasFormat(GetVertexData(), kShaderChannelVertex, kChannelFormatFloat, 3))
            AddChannel(kShaderChannelVertex);
        if (!ChannelHasFormat(GetVertexData(), kShaderChannelNormal, kChannelFormatFloat, 3))
            AddChannelWithFormat(kShaderChannelNormal, kChannelFormatFloat, 3);
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        // Quads and strips arrive as triangles. Sub-meshes of lines or points log an error and add
        // nothing to the normals.
        GetTriangles(triangles);
        VertexData& data = m_Shared->vertexData;
        uint32_t positionStride = 0, normalStride = 0;
        const uint8_t* positions = data.GetChannelDataPointer(kShaderChannelVertex, 0, positionStride);
        uint8_t* normals = data.GetChannelDataPointer(kShaderChannelNormal, 0, normalStride);
        const auto position = [&](int32_t i)
        { return *reinterpret_cast<const Vector3f*>(positions + static_cast<size_t>(positionStride) * i); };
        const auto normal = [&](int32_t i) -> Vector3f&
        { return *reinterpret_cast<Vector3f*>(normals + static_cast<size_t>(normalStride) * i); };
        // The normals are used as running sums, so whatever was there has to be cleared first.
        for (uint32_t v = 0; v < n; ++v)
            normal(static_cast<int32_t>(v)) = Vector3f(0, 0, 0);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const int32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            // Stored indices may reach past the vertices, and such a triangle is left out as a
            // whole.
            if (static_cast<uint32_t>(i0) >= n || static_cast<uint32_t>(i1) >= n || static_cast<uint32_t>(i2) >= n)
                continue;
            const Vector3f p0 = position(i0);
            // The cross product is not normalised: its length is twice the triangle's area, so
            // larger triangles weigh more in a shared vertex. Perpendicular sides of 2 and 3 add a
            // vector of length 6.
            const Vector3f face = Cross(position(i1) - p0, position(i2) - p0);
            normal(i0) += face;
            normal(i1) += face;
            normal(i2) += face;
        }
        for (uint32_t v = 0; v < n; ++v)
        {
            Vector3f& nv = normal(static_cast<int32_t>(v));
            const float s = SqrMagnitude(nv);
            // A vertex that no triangle uses, or whose faces cancel out, keeps a zero normal
            // instead of being divided by zero.
            if (s != 0.0f)
                nv *= 1.0f / std::sqrt(s);
        }
    }
    m_StateFlags |= kMeshVertexDataDirty;
    NotifyGeometryUsers(kMeshNotifyModified);
}

// Only the first call marks the channels and indices dirty. Later calls return at once, so
// repeating it costs no new work.
void MeshGeometry::MarkDynamic()
{
    if (m_StateFlags & kMeshDynamic)
        return;
    m_StateFlags |= kMeshDynamic;
    SetChannelsDirty(GetChannelMask(), true);
}

// For writers that changed the data by themselves. Collision data and bone boxes depend on
// positions and triangles, so a change of colours or uv alone leaves them in place.
void MeshGeometry::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_StateFlags |= kMeshVertexDataDirty;
    if (indicesChanged)
        m_StateFlags |= kMeshIndexDataDirty;
    if (indicesChanged || (channelMask & kPositionBit))
    {
        MarkCollisionDirty();
        m_BoneBounds.clear();
    }
    NotifyGeometryUsers(kMeshNotifyModified);
}

void MeshGeometry::CopyTransformed(const MeshGeometry& source, const Matrix4x4f& matrix)
{
    if (&source == this)
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_Shared;
    const SharedMeshData& from = source.GetSharedData();
    // The copy is made under this mesh's memory label and then swapped in; the old block leaves
    // with `copy` when the function ends.
    VertexData copy(from.vertexData, from.vertexData.GetChannelMask(), data.vertexData.GetMemLabel());
    data.vertexData.Swap(copy);
    data.indexBuffer = from.indexBuffer;
    data.subMeshes = from.subMeshes;
    data.skin = from.skin;
    Matrix4x4f normalMatrix;
    // Normals need the inverse transpose to stay perpendicular to the surface: a scale of 2 along
    // x halves their x before they are normalised. A matrix with no inverse falls back to the
    // identity, so the normals then keep their direction.
    if (!Matrix4x4f::Invert_Full(matrix, normalMatrix))
        normalMatrix.SetIdentity();
    normalMatrix.Transpose();
    VertexData& vertices = data.vertexData;
    const uint32_t n = vertices.GetVertexCount();
    // Changes a channel only if it is stored as floats with enough components; others keep the
    // copied values. `apply` gets the first three floats, so a tangent's fourth component is not
    // touched.
    const auto transform = [&](int channel, int minimumDimension, auto&& apply)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        if (!HasChannel(channel) || info.format != kChannelFormatFloat || info.dimension < minimumDimension)
            return;
        uint32_t stride = 0;
        uint8_t* p = vertices.GetChannelDataPointer(channel, 0, stride);
        for (uint32_t v = 0; v < n; ++v, p += stride)
            apply(*reinterpret_cast<Vector3f*>(p));
    };
    transform(kShaderChannelVertex, 3, [&](Vector3f& p) { p = matrix.MultiplyPoint3(p); });
    transform(kShaderChannelNormal, 3, [&](Vector3f& p) { p = NormalizeStable(normalMatrix.MultiplyVector3(p)); });
    // Tangents lie along the surface and follow the matrix itself, not the inverse transpose.
    // MultiplyVector3 is used for directions, MultiplyPoint3 for the positions above.
    transform(kShaderChannelTangent, 3, [&](Vector3f& p) { p = NormalizeStable(matrix.MultiplyVector3(p)); });
    // Only the colour order bit comes from the source, since it describes the copied colours. The
    // other bits, such as the one MarkDynamic sets, stay this mesh's own.
    m_StateFlags =
        static_cast<uint8_t>((m_StateFlags & ~kMeshDeviceColorOrder) | (source.m_StateFlags & kMeshDeviceColorOrder));
    m_LocalAABB = source.m_LocalAABB;
    MarkCollisionDirty();
    SetChannelsDirty(GetChannelMask(), true);
    // The skin was replaced, so the tables reduced from the old one and the remembered highest
    // bone index must go.
    ClearSkinCaches();
}

// ---- Derived data ----

int MeshGeometry::GetPrimitiveCount() const
{
    int total = 0;
    for (const SubMesh& sub : m_Shared->subMeshes)
    {
        const int count = static_cast<int>(sub.indexCount);
        switch (sub.topology)
        {
        case kMeshTopologyTriangles:
            total += count / 3;
            break;
        case kMeshTopologyTriangleStrip:
            total += count - 2;
            break;
        case kMeshTopologyQuads:
            // A quad counts as two triangles: 10 indices hold two whole quads and count as 4.
            total += (count / 4) * 2;
            break;
        case kMeshTopologyLines:
            total += count / 2;
            break;
        case kMeshTopologyLineStrip:
            total += count - 1;
            break;
        case kMeshTopologyPoints:
            total += count;
            break;
        default:
            break;
        }
    }
    return total;
}

// Returns null when there are no indices or the sub-mesh starts at or past the end. The pointer
// leads into the shared buffer and holds only until the indices change; the sub-mesh's count is
// not checked against the buffer here.
const uint16_t* MeshGeometry::GetSubMeshIndexData(int subMesh) const
{
    const SubMesh& sub = GetSubMesh(subMesh);
    if (m_Shared->indexBuffer.empty() || sub.firstByte >= m_Shared->indexBuffer.size())
        return nullptr;
    return m_Shared->GetIndices() + sub.firstByte / 2;
}

// Reads the range back from the stored indices. It writes to the shared data without unsharing, so
// the caller must have done that, as StoreIndices does. Indices 3, 7 and 5 give first vertex 3 and
// a count of 5.
void MeshGeometry::CalculateSubMeshVertexRange(int subMesh)
{
    SubMesh& sub = m_Shared->subMeshes[static_cast<size_t>(subMesh)];
    uint32_t count = 0;
    const uint16_t* indices = SubMeshIndices(*m_Shared, sub, count);
    if (count == 0)
    {
        sub.firstVertex = 0;
        sub.vertexCount = 0;
        return;
    }
    const auto range = std::minmax_element(indices, indices + count);
    sub.firstVertex = *range.first;
    sub.vertexCount = static_cast<uint32_t>(*range.second - *range.first) + 1;
}

// Turns 0x0102 into 0x0201 for each index of the buffer, and a second call undoes the first. It
// works in place with no unshare, so other holders of the data see the change.
void MeshGeometry::SwapIndexBytes()
{
    uint16_t* indices = m_Shared->GetIndices();
    for (size_t i = 0; i < m_Shared->GetIndexCount(); ++i)
        indices[i] = static_cast<uint16_t>((indices[i] >> 8) | (indices[i] << 8));
}

// Appends a triangle list for each strip and quad sub-mesh to the end of `indices` and notes in
// the sub-mesh where it lies. The original indices and their ranges stay as they are, so both
// forms can be used from one buffer.
void MeshGeometry::BuildTriangleForms(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    for (SubMesh& sub : subMeshes)
    {
        const size_t first = sub.firstByte / 2;
        if (first > indices.size())
            continue;
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(sub.indexCount, indices.size() - first));
        // The end of the array before growing is where this sub-mesh's triangles will begin.
        const size_t before = indices.size();
        if (sub.topology == kMeshTopologyTriangleStrip && count >= 3)
        {
            const int triangles = CountStripTriangles(indices.data() + first, static_cast<int>(count));
            // The resize may move the array, so input and output pointers are formed from offsets
            // after it. The input lies before the appended part, so the two do not overlap.
            indices.resize_uninitialized(before + static_cast<size_t>(triangles) * 3);
            StripToTriangles(indices.data() + first, static_cast<int>(count), indices.data() + before);
        }
        else if (sub.topology == kMeshTopologyQuads && count >= 4)
        {
            const uint32_t quads = count / 4;
            indices.resize_uninitialized(before + static_cast<size_t>(quads) * 6);
            uint16_t* out = indices.data() + before;
            const uint16_t* in = indices.data() + first;
            for (uint32_t q = 0; q < quads; ++q, in += 4, out += 6)
            {
                const uint16_t six[6] = {in[0], in[1], in[2], in[0], in[2], in[3]};
                std::memcpy(out, six, sizeof(six));
            }
        }
        else
            continue;
        // The start is kept in bytes: a list that begins at index 10 is noted as byte 20.
        // Sub-meshes without a second form skip this and keep these fields as they were.
        sub.triangleFormFirstByte = static_cast<uint32_t>(before * 2);
        sub.triangleFormIndexCount = static_cast<uint32_t>(indices.size() - before);
    }
}

// The element type behind the pointer depends on the argument: BoneInfluence for 4, BoneInfluence2
// for 2, bare bone indices for 1. Another number, or a mesh without skin, gives null. The two
// smaller tables are built on first request and kept in the shared data until ClearSkinCaches.
const void* MeshGeometry::GetSkinInfluences(int influencesPerVertex)
{
    SharedMeshData& data = *m_Shared;
    if (data.skin.empty())
        return nullptr;
    switch (influencesPerVertex)
    {
    case 4:
        return data.skin.data();
    case 2:
        if (data.skin2.empty())
        {
            data.skin2.resize_uninitialized(data.skin.size());
            for (size_t v = 0; v < data.skin.size(); ++v)
            {
                const BoneInfluence& in = data.skin[v];
                // Only the first two slots are used, and their weights are scaled to sum to 1: 0.5
                // and 0.3 become 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Both weights 0: the first bone takes the vertex whole.
                const float w0 = sum != 0.0f ? in.weight[0] / sum : 1.0f;
                const float w1 = sum != 0.0f ? in.weight[1] / sum : 0.0f;
                data.skin2[v] = BoneInfluence2{{w0, w1}, {in.boneIndex[0], in.boneIndex[1]}};
            }
        }
        return data.skin2.data();
    case 1:
        if (data.skin1.empty())
        {
            data.skin1.resize_uninitialized(data.skin.size());
            // The bone in the first slot takes the vertex whole, and its weight is not looked at.
            for (size_t v = 0; v < data.skin.size(); ++v)
                data.skin1[v] = data.skin[v].boneIndex[0];
        }
        return data.skin1.data();
    default:
        return nullptr;
    }
}

// m_MaxBoneIndex remembers the scan: -1 means not scanned, -2 means a negative index was found,
// and 0 or more is the highest index in use. The highest index is stored, not the verdict, so a
// later call with another bone count needs no new scan.
bool MeshGeometry::ValidateBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    if (m_MaxBoneIndex == -2)
        return false;
    // Set before the scan, so that the early return on a negative index leaves the failure
    // recorded.
    m_MaxBoneIndex = -2;
    if (m_Shared->skin.empty())
    {
        // A mesh without skin is treated as if it used bone 0, so it passes with one bone or more.
        m_MaxBoneIndex = 0;
        return boneCount > 0;
    }
    int32_t largest = 0;
    // All four slots are checked whatever their weight, so a bad index in an unused slot fails the
    // mesh too.
    for (const BoneInfluence& influence : m_Shared->skin)
        for (int i = 0; i < 4; ++i)
        {
            if (influence.boneIndex[i] < 0)
                return false;
            largest = std::max(largest, influence.boneIndex[i]);
        }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

// Has to be called whenever the skin changes. The unshare happens only if there are tables to
// drop, so a mesh without them does not copy shared data for nothing.
void MeshGeometry::ClearSkinCaches()
{
    if (!m_Shared->skin2.empty() || !m_Shared->skin1.empty())
    {
        UnshareMeshData();
        m_Shared->ClearSkinCaches();
    }
    m_MaxBoneIndex = -1;
    m_BoneBounds.clear();
    SkinBuffersInvalidated();
}

const dynamic_array<MinMaxAABB>& MeshGeometry::GetBonesBounds()
{
    const SharedMeshData& data = *m_Shared;
    const size_t bones = data.bindPoses.size();
    // The cache counts as current when it has one box for each bind pose. Whatever changes the
    // positions, indices or skin clears it, so the sizes differ and the boxes are built again.
    if (m_BoneBounds.size() == bones)
        return m_BoneBounds;
    // Must pass before the loop below, which uses the bone indices to reach into the bind poses
    // and boxes without a check. On failure the boxes stay empty, so the next call logs again.
    if (!ValidateBoneIndices(static_cast<int>(bones)))
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", GetGeometryContextID());
        m_BoneBounds.clear();
        return m_BoneBounds;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // The boxes start inside out, and a bone that moves no vertex keeps such a box, so callers
    // have to expect a minimum above the maximum.
    m_BoneBounds.resize_initialized(bones, MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)));
    const uint32_t n = GetVertexCount();
    // If the skin does not match the vertices, the boxes are returned as they start, with nothing
    // in them.
    if (data.skin.size() != n || n == 0)
        return m_BoneBounds;
    // Each vertex as a box: its position, widened by every blend-shape offset of it.
    dynamic_array<Vector3f> lo(kMemTempAlloc), hi(kMemTempAlloc);
    lo.resize_uninitialized(n);
    ExtractPositions(lo.data());
    hi = lo;
    const bool shaped = !m_Shapes.vertices.empty();
    for (const BlendShapeVertex& v : m_Shapes.vertices)
    {
        if (v.index >= n)
            continue;
        const Vector3f moved = lo[v.index] + v.vertex;
        lo[v.index] = Min(lo[v.index], moved);
        hi[v.index] = Max(hi[v.index], moved);
    }
    for (uint32_t v = 0; v < n; ++v)
        for (int i = 0; i < 4; ++i)
        {
            const BoneInfluence& influence = data.skin[v];
            // Written as a negation so that a NaN weight is skipped along with zero and negative
            // ones.
            if (!(influence.weight[i] > 0.0f))
                continue;
            const size_t bone = static_cast<size_t>(influence.boneIndex[i]);
            // The bind pose carries a mesh position into the bone's own space, so the box can
            // later be moved along with the bone.
            const Matrix4x4f& pose = data.bindPoses[bone];
            m_BoneBounds[bone].Encapsulate(pose.MultiplyPoint3(lo[v]));
            if (shaped)
                m_BoneBounds[bone].Encapsulate(pose.MultiplyPoint3(hi[v]));
        }
    return m_BoneBounds;
}

// ---- Loaded data ----

bool MeshGeometry::CheckLoadedGeometry()
{
    // A result other than null means the data failed a check. The mesh is then emptied and left
    // with one default sub-mesh, so later code meets an empty mesh instead of bad counts or
    // indices.
    if (FindInvalidMeshData(*m_Shared, m_Shapes) != nullptr)
    {
        ErrorFormatObject(GetGeometryContextID(), "Mesh '%s' has invalid data", GetGeometryName());
        Clear(false);
        return false;
    }
    const bool skinned = !m_Shared->skin.empty() || !m_Shapes.channels.empty();
    // Skinned meshes and those with blend shapes need position, normal and tangent packed as
    // floats at the start of stream 0. Data stored in another arrangement is laid out again here,
    // once, after it passed the checks.
    if (skinned && GetVertexCount() > 0 && !HasSkinningLayout(GetVertexData()))
    {
        VertexChannelsLayout formats = kDefaultVertexChannelsLayout;
        const uint32_t mask = GetChannelMask();
        // Every channel is re-laid so the skinned channels pack from the start of stream 0.
        UnshareMeshData();
        // Position, normal and tangent, as far as present, are named again as channels to add, so
        // they take the default formats in the skinned streams.
        m_Shared->vertexData.Resize(GetVertexCount(), mask & kSkinnedStreamChannels, 0, kVertexStreamsSkinned, formats);
        m_StateFlags |= kMeshVertexDataDirty;
    }
    return true;
}
