/*
 * Turns parameter values into a list of weighted clips, and builds, checks and frees the trees,
 * results and workspaces this takes. Evaluation is one forward pass over the node array: the root
 * starts with weight 1, inner nodes split their weight among their children by blend type, and
 * clip nodes write leaves to the result. The pass tests neither node pointers nor child indices,
 * so a tree must first satisfy CheckBlendTreeConstant; BuildBlendTree runs that check itself,
 * after precomputing the pair data the freeform blends read. Evaluation overwrites the workspace,
 * so evaluations running at once need separate ones.
 */
#include "Runtime/Animation/Kinetra/BlendTree.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cmath>
#include <cstring>
#include <new>

namespace kinetra
{
namespace
{
constexpr float kPi = 3.14159265f;

bool IsOrigin(const BlendFloat2& p)
{
    // The comparison is exact on purpose of the callers' divisions: a point that passes as not at
    // the origin, however near, is treated as having a direction.
    return p.x == 0.0f && p.y == 0.0f;
}

// The float value of a parameter id; false when the id names no float of the value set (or NaN).
bool ReadParameter(const BlendTreeParams& params, uint32_t id, float& value)
{
    // These early exits leave value untouched; only the NaN case at the end returns false after
    // writing to it.
    if (id == kNoBlendParameter || params.m_ValuesConstant == nullptr || params.m_Values == nullptr)
        return false;
    const int32_t index = FindValueIndex(params.m_ValuesConstant, id);
    if (index < 0)
        return false;
    const ValueConstant& entry = params.m_ValuesConstant->m_ValueArray[uint32_t(index)];
    // m_Index counts within the float array, not within the whole value set, so the type has to
    // match before the index means anything here.
    if (entry.m_Type != kFloatType || entry.m_Index >= params.m_Values->m_FloatCount)
        return false;
    value = params.m_Values->m_FloatValues[entry.m_Index];
    return !std::isnan(value);
}

// Linear blend between the two thresholds around x. Each child looks only at the neighbour on the
// side where x lies, so thresholds must ascend and n must be at least 1. With thresholds 0, 1, 2
// and x = 0.5 the weights are (0.5 - 1) / (0 - 1) = 0.5, then (0.5 - 0) / (1 - 0) = 0.5, then 0,
// because x lies below the third child's lower neighbour.
void Weights1d(const Blend1dData& data, float x, uint32_t n, float* w)
{
    const float* t = data.m_ChildThresholdArray.data();
    // Clamping gives inputs outside the range the full weight of the end child instead of an
    // extrapolated one.
    x = std::fmin(std::fmax(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        const bool above = x >= t[i];
        // The end children have no neighbour on their outer side; leaving here keeps t[i + 1] and
        // t[i - 1] below within the array.
        if (above ? i == n - 1 : i == 0)
        {
            w[i] = 1.0f;
            continue;
        }
        const float d = above ? t[i + 1] : t[i - 1];
        // x lies beyond the neighbour, so this child is not one of the two around it. The equality
        // test after it avoids 0 / 0 where two thresholds coincide.
        if (above ? d < x : x < d)
            w[i] = 0.0f;
        else
            w[i] = t[i] == d ? 1.0f : (x - d) / (t[i] - d);
    }
}

// Picks the child nearest in direction on each side of the input and writes the input as a sum of
// those two positions; what is left of 1 goes to the child at the origin, or evenly to all
// children when there is none.
void WeightsSimpleDirectional(const Blend2dData& data, BlendFloat2 p, uint32_t n, float* w)
{
    const BlendFloat2* pos = data.m_ChildPositionArray.data();
    for (uint32_t i = 0; i < n; ++i)
        w[i] = 0.0f;
    if (n == 1)
    {
        w[0] = 1.0f;
        return;
    }
    // An input at the origin has no direction to compare: the first child there takes everything,
    // and without one all children share equally.
    if (IsOrigin(p))
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsOrigin(pos[i]))
            {
                w[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            w[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    // The start value only has to lie below any dot product that occurs, which is never less than
    // minus the input's length.
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsOrigin(pos[i]))
        {
            if (centre >= 0)
                return; // two centre children: no weights
            centre = int32_t(i);
            continue;
        }
        // Only the child's position is normalised. The input's length scales every dot product
        // alike, so comparing them still ranks children by angle. The length is not 0, since
        // children at the origin were dealt with above.
        const float length = std::sqrt(pos[i].x * pos[i].x + pos[i].y * pos[i].y);
        const float ux = pos[i].x / length, uy = pos[i].y / length;
        const float dot = ux * p.x + uy * p.y;
        const float cross = ux * p.y - uy * p.x;
        // A positive cross product means the input lies counterclockwise of the child. A child
        // exactly in line with the input, ahead or behind, has cross 0 and competes for b.
        if (cross > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = int32_t(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = int32_t(i);
        }
    }
    float h = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const BlendFloat2 pa = pos[a], pb = pos[b];
        const float det = pa.x * pb.y - pa.y * pb.x;
        // Opposite children span no area: the input then goes to the centre.
        if (det != 0.0f)
        {
            // Cramer's rule for p = wa * pa + wb * pb. With pa = (1, 0), pb = (0, 1) and p =
            // (0.25, 0.5), det is 1, wa is 0.25, wb is 0.5, and h = 0.25 remains for the centre.
            float wa = (pb.y * p.x - pb.x * p.y) / det;
            float wb = (pa.x * p.y - pa.y * p.x) / det;
            h = 1.0f - wa - wb;
            if (h < 0.0f)
            {
                // The input lies beyond the line through the two children. Dividing by the sum
                // brings it back onto that line: wa = wb = 1 becomes 0.5 each and the centre gets
                // nothing.
                h = 0.0f;
                const float sum = wa + wb;
                wa /= sum;
                wb /= sum;
            }
            else if (h > 1.0f)
            {
                // wa + wb is negative, so the input points away from the pair and the whole weight
                // goes to the centre share.
                h = 1.0f;
                wa = wb = 0.0f;
            }
            w[a] = wa;
            w[b] = wb;
        }
    }
    if (centre >= 0)
        w[centre] = h;
    else
        for (uint32_t i = 0; i < n; ++i)
            w[i] += h / float(n);
}

// Scales the weights to a sum of 1. A sum that is 0 or NaN fails the comparison and gives equal
// shares, so the freeform blends do not lose their weight when each child was limited to 0.
void NormaliseWeights(float* w, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += w[i];
    if (sum > 0.0f)
        for (uint32_t i = 0; i < n; ++i)
            w[i] /= sum;
    else
        for (uint32_t i = 0; i < n; ++i)
            w[i] = 1.0f / float(n);
}

// Compares children by angle and distance from the origin instead of by position. Each neighbour j
// limits child i by how far the input has moved from i towards j in that space, and the smallest
// limit is the weight before normalising. polar is workspace for n entries: x is the signed angle
// from the child to the input, y the input's magnitude minus the child's.
void WeightsFreeformDirectional(const Blend2dData& data, BlendFloat2 p, uint32_t n, float* w, BlendFloat2* polar)
{
    const BlendFloat2* pos = data.m_ChildPositionArray.data();
    const float* magnitude = data.m_ChildMagnitudeArray.data();
    const BlendFloat2* pair = data.m_ChildPairVectorArray.data();
    const float* inverse = data.m_ChildPairAvgMagInvArray.data();
    const bool inputAtOrigin = IsOrigin(p);
    const float g = std::sqrt(p.x * p.x + p.y * p.y);
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        if (!IsOrigin(pos[i]) && !inputAtOrigin)
        {
            const float c = (pos[i].x * p.x + pos[i].y * p.y) / (g * magnitude[i]);
            // Rounding can push the cosine of nearly parallel vectors just past 1 or -1, where
            // acos returns NaN; hence the clamp.
            angle = std::acos(std::fmin(std::fmax(c, -1.0f), 1.0f));
            // acos yields no sign. The cross product restores it, positive for counterclockwise,
            // the same convention SignedAngle uses for the stored pair vectors.
            if (pos[i].x * p.y - pos[i].y * p.x < 0.0f)
                angle = -angle;
        }
        polar[i] = {angle, g - magnitude[i]};
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The starting limit falls with the angle alone: 1 in the child's own direction, 0.5 at a
        // right angle, 0 directly opposite.
        float h = 1.0f - std::fabs(polar[i].x) / kPi;
        const BlendNeighbourList& neighbours = data.m_ChildNeighbourListArray[i];
        for (uint32_t k = 0; k < neighbours.m_NeighbourArray.size(); ++k)
        {
            const uint32_t j = neighbours.m_NeighbourArray[k];
            // Column i of the pair table holds the vectors leading from child i to each j.
            // FillNode writes with the same index, so the two must change together.
            const uint32_t pi = j * n + i;
            float vx = pair[pi].x;
            const float vy = pair[pi].y;
            float a = polar[i].x;
            // A child at the origin has no angle of its own, so the stored angle of such a pair is
            // 0. The angle between the input and the other child stands in for it. With the input
            // at the origin, a takes the pair's full angle instead.
            if (IsOrigin(pos[i]))
                vx = polar[j].x;
            else if (IsOrigin(pos[j]))
                vx = polar[i].x;
            else if (vx == 0.0f || inputAtOrigin)
                a = vx;
            const float denominator = vy * vy + vx * vx;
            // Both differences are 0, as for coincident children; such a pair sets no limit and
            // must not be divided by.
            if (denominator == 0.0f)
                continue;
            // Projects the input's offset from i onto the pair vector: 1 at child i, 0 at child j.
            // For children at (1, 0) and (3, 0) and input (2, 0), inverse is 0.5 and vy is 1, so
            // child i gets 1 - (1 * 1 * 0.5 + 0) / 1 = 0.5, and the other child gets 0.5 likewise.
            const float hj = 1.0f - (vy * polar[i].y * inverse[pi] + vx * a) / denominator;
            if (hj <= 0.0f)
            {
                h = 0.0f;
                break;
            }
            h = std::fmin(h, hj);
        }
        w[i] = h;
    }
    NormaliseWeights(w, n);
}

// The same limiting by neighbours as in the directional blend, but on plain positions. offsets is
// workspace for n entries and holds the input relative to each child.
void WeightsFreeformCartesian(const Blend2dData& data, BlendFloat2 p, uint32_t n, float* w, BlendFloat2* offsets)
{
    const BlendFloat2* pos = data.m_ChildPositionArray.data();
    const BlendFloat2* pair = data.m_ChildPairVectorArray.data();
    const float* inverse = data.m_ChildPairAvgMagInvArray.data();
    const BlendNeighbourList* lists = data.m_ChildNeighbourListArray.data();
    for (uint32_t i = 0; i < n; ++i)
        offsets[i] = {p.x - pos[i].x, p.y - pos[i].y};
    for (uint32_t i = 0; i < n; ++i)
    {
        // No early exit on a negative term: the input's side of each pair is unpredictable, and a
        // mispredicted exit costs more than the few terms left (NaN terms change nothing either way).
        float h = 1.0f;
        bool negative = false;
        const uint32_t* neighbours = lists[i].m_NeighbourArray.data();
        const uint32_t count = lists[i].m_NeighbourArray.size();
        const BlendFloat2 d = offsets[i];
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t j = neighbours[k];
            if (j == i)
                continue;
            const uint32_t pi = j * n + i;
            // 1 minus how far the input has gone from i to j, as a fraction of their distance. For
            // i = (0, 0), j = (2, 0) and input (0.5, 0), inverse is 0.25 and v = 1 - 0.5 * 2 *
            // 0.25 = 0.75; seen from j it is 0.25. Coincident children have inverse 0, so v is 1
            // and they do not limit each other.
            const float v = 1.0f - (d.x * pair[pi].x + d.y * pair[pi].y) * inverse[pi];
            negative |= v < 0.0f;
            // Written so that a NaN v fails the comparison and keeps h; swapping the operands
            // would let NaN through.
            h = v < h ? v : h;
        }
        w[i] = negative ? 0.0f : h;
    }
    NormaliseWeights(w, n);
}

// Each child takes its weight straight from its own parameter, with negative values giving 0.
void WeightsDirect(const BlendDirectData& data, const BlendTreeParams& params, uint32_t n, float* w)
{
    float total = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float value = 0.0f;
        // The reset is needed although value starts at 0: ReadParameter has already stored the NaN
        // when it returns false for one.
        if (!ReadParameter(params, data.m_ChildParameterIdArray[i], value))
            value = 0.0f;
        w[i] = value < 0.0f ? 0.0f : value;
        total += value;
    }
    // Only totals above 1 are scaled down: values 1 and 3 become 0.25 and 0.75, while 0.2 and 0.3
    // stay as they are and the node passes on half its weight.
    if (total > 1.0f && data.m_NormalisedBlendValues)
        for (uint32_t i = 0; i < n; ++i)
            w[i] /= total;
}

// False when a parameter the node blends by is missing: its children then weigh 0.
bool ChildWeights(const BlendTreeNodeConstant& node, const BlendTreeParams& params, float* w, BlendFloat2* coords)
{
    const uint32_t n = node.m_ChildCount;
    if (node.m_BlendType == kBlendDirect)
    {
        WeightsDirect(*node.m_BlendDirectData, params, n, w);
        return true;
    }
    float x = 0.0f, y = 0.0f;
    if (!ReadParameter(params, node.m_ParameterId, x))
        return false;
    // One-dimensional nodes leave before the second parameter is read, so a missing Y id does not
    // silence them.
    if (node.m_BlendType == kBlend1d)
    {
        Weights1d(*node.m_Blend1dData, x, n, w);
        return true;
    }
    if (!ReadParameter(params, node.m_ParameterYId, y))
        return false;
    const BlendFloat2 p{x, y};
    // The last branch takes any remaining type as freeform cartesian; CheckNode has to reject
    // unknown types beforehand.
    if (node.m_BlendType == kBlend2dSimpleDirectional)
        WeightsSimpleDirectional(*node.m_Blend2dData, p, n, w);
    else if (node.m_BlendType == kBlend2dFreeformDirectional)
        WeightsFreeformDirectional(*node.m_Blend2dData, p, n, w, coords);
    else
        WeightsFreeformCartesian(*node.m_Blend2dData, p, n, w, coords);
    return true;
}

// Unknown or missing clips count as length 0, so they still become leaves but add nothing to the
// blended duration.
float ClipLength(const BlendTreeClipList& clips, uint32_t index)
{
    if (index >= clips.m_Count || clips.m_Constants == nullptr || clips.m_Constants[index] == nullptr)
        return 0.0f;
    return clips.m_Constants[index]->m_StopTime - clips.m_Constants[index]->m_StartTime;
}

// Returns null when the allocation fails. Records made here are released with Deallocate alone and
// no destructor runs, so their types must not own anything that needs one.
template <typename T> T* NewRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory == nullptr ? nullptr : new (memory) T();
}

// Reads the elements as a flat run of floats, so T may consist of nothing but floats: three
// BlendFloat2 are tested as six values. An empty array passes.
template <typename T> bool AllFinite(const OffsetArray<T>& a)
{
    const float* f = reinterpret_cast<const float*>(a.data());
    for (size_t i = 0; i < a.size() * (sizeof(T) / sizeof(float)); ++i)
        if (!std::isfinite(f[i]))
            return false;
    return true;
}

// Checks one node against what evaluation reads without testing. hasParent is shared by the calls
// for all nodes of a tree and must have count entries, zeroed before the first call.
bool CheckNode(const BlendTreeNodeConstant& node, uint32_t self, uint32_t count, dynamic_array<uint8_t>& hasParent,
               core::string& reason)
{
    if (!std::isfinite(node.m_DurationScale) || !std::isfinite(node.m_CycleOffset))
    {
        reason = Format("node %u has a duration scale or cycle offset that is not a number", self);
        return false;
    }
    const uint32_t n = node.m_ChildCount;
    if (n == 0 || node.m_ClipIndex != kNoClip)
        return true; // a leaf's children are never visited
    if (node.m_ChildIndices.IsNull())
    {
        reason = Format("node %u has %u children but no child indices", self, n);
        return false;
    }
    for (uint32_t j = 0; j < n; ++j)
    {
        const uint32_t child = node.m_ChildIndices[j];
        // Requiring child > self rules out cycles and means a node's weight is final by the time
        // the forward pass reaches it.
        if (child >= count || child <= self)
        {
            reason =
                Format("node %u names child %u of %u nodes (children come after their parent)", self, child, count);
            return false;
        }
        // Evaluation assigns a child's weight rather than adding to it, so a second parent would
        // overwrite the first one's share. This also rejects the same child listed twice in one
        // node.
        if (hasParent[child])
        {
            reason = Format("node %u has more than one parent", child);
            return false;
        }
        hasParent[child] = 1;
    }
    switch (node.m_BlendType)
    {
    case kBlend1d:
    {
        const Blend1dData* d = node.m_Blend1dData.Get();
        if (d == nullptr || d->m_ChildThresholdArray.size() != n || !AllFinite(d->m_ChildThresholdArray))
        {
            reason = Format("node %u has no finite threshold for each of its %u children", self, n);
            return false;
        }
        return true;
    }
    case kBlend2dSimpleDirectional:
    case kBlend2dFreeformDirectional:
    case kBlend2dFreeformCartesian:
    {
        const Blend2dData* d = node.m_Blend2dData.Get();
        // Computed in 64 bits because 65536 children squared wrap to 0 in 32 bits, and an empty
        // pair array would then appear to match.
        const uint64_t pairs = uint64_t(n) * n;
        // The simple directional blend reads positions only, so its other arrays are not required.
        const bool simple = node.m_BlendType == kBlend2dSimpleDirectional;
        if (d == nullptr || d->m_ChildPositionArray.size() != n || !AllFinite(d->m_ChildPositionArray) ||
            (!simple && (d->m_ChildMagnitudeArray.size() != n || d->m_ChildPairVectorArray.size() != pairs ||
                         d->m_ChildPairAvgMagInvArray.size() != pairs || d->m_ChildNeighbourListArray.size() != n ||
                         !AllFinite(d->m_ChildMagnitudeArray) || !AllFinite(d->m_ChildPairVectorArray) ||
                         !AllFinite(d->m_ChildPairAvgMagInvArray))))
        {
            reason = Format("node %u's two-dimensional data does not match its %u children", self, n);
            return false;
        }
        if (!simple)
            for (uint32_t i = 0; i < n; ++i)
            {
                const OffsetArray<uint32_t>& list = d->m_ChildNeighbourListArray[i].m_NeighbourArray;
                // Neighbour indices select entries in the position, pair and workspace arrays, so
                // one out of range would read outside them.
                for (uint32_t k = 0; k < list.size(); ++k)
                    if (list[k] >= n)
                    {
                        reason = Format("node %u: child %u has neighbour %u of %u children", self, i, list[k], n);
                        return false;
                    }
            }
        return true;
    }
    case kBlendDirect:
    {
        const BlendDirectData* d = node.m_BlendDirectData.Get();
        if (d == nullptr || d->m_ChildParameterIdArray.size() != n)
        {
            reason = Format("node %u has no parameter for each of its %u children", self, n);
            return false;
        }
        return true;
    }
    default:
        reason = Format("node %u has unknown blend type %u", self, node.m_BlendType);
        return false;
    }
}

// Also frees nodes that FillNode left half filled. Contents go before their containers: the
// neighbour lists before the array that holds them, and the arrays before the records that point
// to them.
void DestroyNode(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    allocator.Deallocate(node->m_ChildIndices.Get());
    if (Blend1dData* d = node->m_Blend1dData.Get())
        allocator.Deallocate(d->m_ChildThresholdArray.data());
    if (Blend2dData* d = node->m_Blend2dData.Get())
    {
        allocator.Deallocate(d->m_ChildPositionArray.data());
        allocator.Deallocate(d->m_ChildMagnitudeArray.data());
        allocator.Deallocate(d->m_ChildPairVectorArray.data());
        allocator.Deallocate(d->m_ChildPairAvgMagInvArray.data());
        for (uint32_t i = 0; i < d->m_ChildNeighbourListArray.size(); ++i)
            allocator.Deallocate(d->m_ChildNeighbourListArray[i].m_NeighbourArray.data());
        allocator.Deallocate(d->m_ChildNeighbourListArray.data());
    }
    if (BlendDirectData* d = node->m_BlendDirectData.Get())
        allocator.Deallocate(d->m_ChildParameterIdArray.data());
    allocator.Deallocate(node->m_Blend1dData.Get());
    allocator.Deallocate(node->m_Blend2dData.Get());
    allocator.Deallocate(node->m_BlendDirectData.Get());
    allocator.Deallocate(node);
}

// A tree header with `count` empty node slots.
BlendTreeConstant* NewTree(uint32_t count, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = NewRecord<BlendTreeConstant>(allocator);
    if (tree == nullptr || count == 0)
        return tree;
    void* slots = allocator.Allocate(sizeof(OffsetPtr<BlendTreeNodeConstant>) * size_t(count),
                                     alignof(OffsetPtr<BlendTreeNodeConstant>));
    if (slots == nullptr)
    {
        allocator.Deallocate(tree);
        return nullptr;
    }
    OffsetPtr<BlendTreeNodeConstant>* array = static_cast<OffsetPtr<BlendTreeNodeConstant>*>(slots);
    for (uint32_t i = 0; i < count; ++i)
        new (array + i) OffsetPtr<BlendTreeNodeConstant>();
    // Set only after each slot is constructed, so a tree given up halfway through filling can go
    // to DestroyBlendTree, which passes over the empty slots.
    tree->m_NodeArray.Set(array);
    tree->m_NodeCount = count;
    return tree;
}

// The angle from a to b in radians, between -pi and pi, positive counterclockwise: from (1, 0) to
// (0, 1) it is pi / 2. It is 0 when either point has no direction.
float SignedAngle(const BlendFloat2& a, const BlendFloat2& b)
{
    if (IsOrigin(a) || IsOrigin(b))
        return 0.0f;
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

// Whether another child lies strictly between child i and child j on the segment from i to j.
bool Shadowed(const BlendFloat2* p, uint32_t n, uint32_t i, uint32_t j)
{
    const float ux = p[j].x - p[i].x, uy = p[j].y - p[i].y;
    const float square = ux * ux + uy * uy;
    // Coincident children have no segment between them, and the division below needs a length.
    if (square == 0.0f)
        return false;
    for (uint32_t k = 0; k < n; ++k)
    {
        if (k == i || k == j)
            continue;
        const float vx = p[k].x - p[i].x, vy = p[k].y - p[i].y;
        const float along = (vx * ux + vy * uy) / square;
        // The cross product is the distance from the line times the segment's length, so the
        // tolerance is a millionth of that length at any scale. For points at 0, 1 and 3 on an
        // axis, the middle one lies at 1/3 of the way and shadows the last from the first.
        if (along > 0.0f && along < 1.0f && std::fabs(vx * uy - vy * ux) <= 1e-6f * square)
            return true;
    }
    return false;
}

// Copies the description into the node; false means an allocation failed. A data array missing
// from the description leaves its record null and still returns true, so that CheckNode reports
// it. desc.children must hold childCount indices.
bool FillNode(BlendTreeNodeConstant& node, const BlendTreeNodeDesc& desc, memory::Allocator& allocator)
{
    node.m_BlendType = desc.type;
    node.m_ParameterId = desc.parameterId;
    node.m_ParameterYId = desc.parameterYId;
    node.m_ClipIndex = desc.clipIndex;
    node.m_DurationScale = desc.durationScale;
    node.m_CycleOffset = desc.cycleOffset;
    node.m_Mirror = desc.mirror;
    const uint32_t n = desc.childCount;
    node.m_ChildCount = n;
    if (n == 0)
        return true;
    uint32_t* children = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * n, alignof(uint32_t)));
    if (children == nullptr)
        return false;
    memcpy(children, desc.children, sizeof(uint32_t) * n);
    node.m_ChildIndices.Set(children);
    if (desc.type == kBlend1d && desc.thresholds != nullptr)
    {
        Blend1dData* d = NewRecord<Blend1dData>(allocator);
        // The record is attached before its arrays are allocated, here and in the branches below,
        // so that a failure part-way leaves it reachable for DestroyNode.
        node.m_Blend1dData.Set(d);
        if (d == nullptr || !ResizeOffsetArray(d->m_ChildThresholdArray, n, &allocator))
            return false;
        memcpy(d->m_ChildThresholdArray.data(), desc.thresholds, sizeof(float) * n);
    }
    else if (desc.type == kBlendDirect && desc.directParameters != nullptr)
    {
        BlendDirectData* d = NewRecord<BlendDirectData>(allocator);
        node.m_BlendDirectData.Set(d);
        if (d == nullptr || !ResizeOffsetArray(d->m_ChildParameterIdArray, n, &allocator))
            return false;
        memcpy(d->m_ChildParameterIdArray.data(), desc.directParameters, sizeof(uint32_t) * n);
        d->m_NormalisedBlendValues = desc.normalise;
    }
    else if (desc.type >= kBlend2dSimpleDirectional && desc.type <= kBlend2dFreeformCartesian && desc.positions)
    {
        // The branch condition depends on the three two-dimensional types being consecutive
        // values, simple directional first and freeform cartesian last. Simple directional nodes
        // also get the cartesian pair data, though their evaluation does not read it.
        Blend2dData* d = NewRecord<Blend2dData>(allocator);
        node.m_Blend2dData.Set(d);
        if (d == nullptr || !ResizeOffsetArray(d->m_ChildPositionArray, n, &allocator) ||
            !ResizeOffsetArray(d->m_ChildMagnitudeArray, n, &allocator) ||
            !ResizeOffsetArray(d->m_ChildPairVectorArray, n * n, &allocator) ||
            !ResizeOffsetArray(d->m_ChildPairAvgMagInvArray, n * n, &allocator) ||
            !ResizeOffsetArray(d->m_ChildNeighbourListArray, n, &allocator))
            return false;
        const BlendFloat2* p = desc.positions;
        for (uint32_t i = 0; i < n; ++i)
        {
            d->m_ChildPositionArray[i] = p[i];
            d->m_ChildMagnitudeArray[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        }
        const bool directional = desc.type == kBlend2dFreeformDirectional;
        for (uint32_t i = 0; i < n; ++i)
        {
            // A cartesian neighbour beyond a nearer one in the same direction never limits the
            // weight (its band is wider): only the nearer one is listed.
            uint32_t listed = 0;
            // This count sizes the list and the loop below fills it, so both must apply the same
            // condition or the writes would run past the end.
            for (uint32_t j = 0; j < n; ++j)
                listed += j != i && (directional || !Shadowed(p, n, i, j));
            OffsetArray<uint32_t>& list = d->m_ChildNeighbourListArray[i].m_NeighbourArray;
            if (!ResizeOffsetArray(list, listed, &allocator))
                return false;
            for (uint32_t j = 0, k = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                if (directional || !Shadowed(p, n, i, j))
                    list[k++] = j;
                // Pair data is written for unlisted neighbours too, which keeps the table a full n
                // by n and the index a plain product.
                const uint32_t pi = j * n + i;
                if (directional)
                {
                    // Angular and radial difference, the radial one over the pair's mean magnitude.
                    const float mean = 0.5f * (d->m_ChildMagnitudeArray[i] + d->m_ChildMagnitudeArray[j]);
                    // Two children at the origin have a mean of 0; an inverse of 0 makes their
                    // pair vector zero, which evaluation then skips.
                    const float inverse = mean > 0.0f ? 1.0f / mean : 0.0f;
                    d->m_ChildPairVectorArray[pi] = {
                        SignedAngle(p[i], p[j]), (d->m_ChildMagnitudeArray[j] - d->m_ChildMagnitudeArray[i]) * inverse};
                    d->m_ChildPairAvgMagInvArray[pi] = inverse;
                }
                else
                {
                    const BlendFloat2 v{p[j].x - p[i].x, p[j].y - p[i].y};
                    const float square = v.x * v.x + v.y * v.y;
                    d->m_ChildPairVectorArray[pi] = v;
                    d->m_ChildPairAvgMagInvArray[pi] = square > 0.0f ? 1.0f / square : 0.0f;
                }
            }
        }
    }
    return true;
}
} // namespace

// Writes the leaves with weight above 0 in node order, followed by unused entries marked with clip
// index -1. The tree must have passed CheckBlendTreeConstant.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeParams& params, BlendTreeResult& result,
                       BlendTreeScratch& scratch, const BlendTreeClipList& clips)
{
    for (uint32_t i = 0; i < result.m_EntryCount; ++i)
        result.m_Leaves[i].m_ClipIndex = -1;
    result.m_BlendedDuration = 0.0f;
    const uint32_t n = tree.m_NodeCount;
    // A workspace too small for the tree (a caller fault) evaluates as an empty tree.
    if (n == 0 || scratch.m_Count < n)
    {
        result.m_BlendedDuration = 1.0f;
        return;
    }
    float* nodeWeights = scratch.m_NodeWeights;
    // Nodes that no parent names keep this 0 and so yield no leaf.
    for (uint32_t i = 0; i < n; ++i)
        nodeWeights[i] = 0.0f;
    nodeWeights[0] = 1.0f;
    float weightSum = 0.0f, duration = 0.0f;
    uint32_t out = 0;
    int32_t ordinal = 0;
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        const BlendTreeNodeConstant& node = *nodes[i];
        const float w = nodeWeights[i];
        if (node.m_ClipIndex != kNoClip)
        {
            // Once the result is full, further leaves are dropped and count towards neither the
            // duration nor the weight sum.
            if (w > 0.0f && out < result.m_EntryCount)
            {
                BlendTreeLeaf& leaf = result.m_Leaves[out++];
                leaf.m_Weight = w;
                leaf.m_ClipIndex = int32_t(node.m_ClipIndex);
                // Scale 1 (the usual one) spares the division; 1 / 1 is exactly 1.
                const float scale = node.m_DurationScale;
                // A scale of 0 would divide by zero, so it plays at normal speed. A scale of 2
                // doubles the clip's duration and gives speed 0.5.
                leaf.m_SpeedFactor = scale == 0.0f || scale == 1.0f ? 1.0f : 1.0f / scale;
                leaf.m_Mirror = node.m_Mirror;
                leaf.m_CycleOffset = node.m_CycleOffset;
                leaf.m_LeafOrdinal = ordinal;
                // The absolute value keeps a negative scale, which reverses the speed factor, from
                // shortening the blend.
                duration += std::fabs(ClipLength(clips, node.m_ClipIndex) * node.m_DurationScale) * w;
                weightSum += w;
            }
            // Counted for skipped leaves as well, so an ordinal names the same leaf whatever the
            // weights: weights 0.5, 0, 0.5 give two entries with ordinals 0 and 2.
            ++ordinal;
            continue;
        }
        const uint32_t children = node.m_ChildCount;
        if (children == 0)
            continue;
        // One buffer serves all nodes, as its values are passed on to the children before the next
        // node is visited. It has room for every node of the tree, more than one node can have as
        // children.
        float* c = scratch.m_ChildWeights;
        if (!ChildWeights(node, params, c, scratch.m_ChildCoordinates))
            for (uint32_t j = 0; j < children; ++j)
                c[j] = 0.0f;
        for (uint32_t j = 0; j < children; ++j)
            nodeWeights[node.m_ChildIndices[j]] = c[j] * w;
    }
    // Without any leaf the duration is 1 rather than 0. When weight was lost on the way, dividing
    // gives the mean over the leaves present: a single 2 second clip at weight 0.5 sums to 1, and
    // 1 / 0.5 gives 2 again.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    result.m_BlendedDuration = duration;
}

// Returns false with the first problem found in reason, which is left alone on success. An empty
// tree is valid.
bool CheckBlendTreeConstant(const BlendTreeConstant& tree, core::string& reason)
{
    const uint32_t n = tree.m_NodeCount;
    if (n == 0)
        return true;
    if (tree.m_NodeArray.IsNull())
    {
        reason = Format("the tree has %u nodes but no node array", n);
        return false;
    }
    dynamic_array<uint8_t> hasParent(kMemTempAlloc);
    hasParent.resize(n, 0);
    for (uint32_t i = 0; i < n; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
        {
            reason = Format("node %u is missing", i);
            return false;
        }
        if (!CheckNode(*node, i, n, hasParent, reason))
            return false;
    }
    return true;
}

// The single node is root and clip at once, so evaluation gives it weight 1 without reading a
// parameter. Returns null when memory runs out.
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipIndex, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = NewTree(1, allocator);
    if (tree == nullptr)
        return nullptr;
    BlendTreeNodeConstant* node = NewRecord<BlendTreeNodeConstant>(allocator);
    if (node == nullptr)
    {
        DestroyBlendTree(tree, allocator);
        return nullptr;
    }
    node->m_ClipIndex = clipIndex;
    tree->m_NodeArray[0].Set(node);
    return tree;
}

void DestroyBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        DestroyNode(tree->m_NodeArray[i].Get(), allocator);
    allocator.Deallocate(tree->m_NodeArray.Get());
    allocator.Deallocate(tree);
}

BlendTreeParams* CreateBlendTreeParams(memory::Allocator& allocator)
{
    return NewRecord<BlendTreeParams>(allocator);
}

void DestroyBlendTreeParams(BlendTreeParams* params, memory::Allocator& allocator)
{
    allocator.Deallocate(params);
}

// entryCount caps how many leaves one evaluation can report. With 0 the result has no leaf array
// and evaluation yields only a duration.
BlendTreeResult* CreateBlendTreeResult(uint32_t entryCount, memory::Allocator& allocator)
{
    BlendTreeResult* result = NewRecord<BlendTreeResult>(allocator);
    if (result == nullptr || entryCount == 0)
        return result;
    void* leaves = allocator.Allocate(sizeof(BlendTreeLeaf) * size_t(entryCount), 4);
    if (leaves == nullptr)
    {
        allocator.Deallocate(result);
        return nullptr;
    }
    result->m_Leaves = static_cast<BlendTreeLeaf*>(leaves);
    for (uint32_t i = 0; i < entryCount; ++i)
        new (result->m_Leaves + i) BlendTreeLeaf();
    result->m_EntryCount = entryCount;
    return result;
}

void DestroyBlendTreeResult(BlendTreeResult* result, memory::Allocator& allocator)
{
    if (result == nullptr)
        return;
    allocator.Deallocate(result->m_Leaves);
    allocator.Deallocate(result);
}

// nodeCount must be at least the node count of the tree to evaluate; a larger workspace works too
// and can serve several trees in turn.
BlendTreeScratch* CreateBlendTreeScratch(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeScratch* scratch = NewRecord<BlendTreeScratch>(allocator);
    if (scratch == nullptr || nodeCount == 0)
        return scratch;
    const size_t n = nodeCount;
    scratch->m_NodeWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * n, alignof(float)));
    scratch->m_ChildWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * n, alignof(float)));
    scratch->m_LimitingNeighbours = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * n, alignof(int32_t)));
    scratch->m_ChildCoordinates =
        static_cast<BlendFloat2*>(allocator.Allocate(sizeof(BlendFloat2) * n, alignof(BlendFloat2)));
    if (!scratch->m_NodeWeights || !scratch->m_ChildWeights || !scratch->m_LimitingNeighbours ||
        !scratch->m_ChildCoordinates)
    {
        // Some of the arrays may have been allocated, so the whole record goes through the destroy
        // function, which passes on null for the others.
        DestroyBlendTreeScratch(scratch, allocator);
        return nullptr;
    }
    memset(scratch->m_NodeWeights, 0, sizeof(float) * n);
    memset(scratch->m_ChildWeights, 0, sizeof(float) * n);
    memset(scratch->m_LimitingNeighbours, 0, sizeof(int32_t) * n);
    memset(static_cast<void*>(scratch->m_ChildCoordinates), 0, sizeof(BlendFloat2) * n);
    // Set last, once all arrays exist, because evaluation takes this count as proof that they are
    // large enough.
    scratch->m_Count = nodeCount;
    return scratch;
}

void DestroyBlendTreeScratch(BlendTreeScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    allocator.Deallocate(scratch->m_NodeWeights);
    allocator.Deallocate(scratch->m_ChildWeights);
    allocator.Deallocate(scratch->m_LimitingNeighbours);
    allocator.Deallocate(scratch->m_ChildCoordinates);
    allocator.Deallocate(scratch);
}

// Returns the finished tree, owned by the caller, or null with the cause in reason. The
// descriptions and their arrays are copied and need not outlive the call.
BlendTreeConstant* BuildBlendTree(const BlendTreeNodeDesc* nodes, uint32_t count, memory::Allocator& allocator,
                                  core::string& reason)
{
    BlendTreeConstant* tree = NewTree(count, allocator);
    bool ok = tree != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        BlendTreeNodeConstant* node = NewRecord<BlendTreeNodeConstant>(allocator);
        ok = node != nullptr;
        if (ok)
        {
            // Attached before it is filled, so that when FillNode fails the node is freed together
            // with the tree.
            tree->m_NodeArray[i].Set(node);
            ok = FillNode(*node, nodes[i], allocator);
        }
    }
    if (!ok)
    {
        reason = "out of memory";
        DestroyBlendTree(tree, allocator);
        return nullptr;
    }
    // Descriptions are not validated on the way in; bad child indices, missing arrays and
    // non-finite numbers are caught here, on the built tree.
    if (!CheckBlendTreeConstant(*tree, reason))
    {
        DestroyBlendTree(tree, allocator);
        return nullptr;
    }
    return tree;
}
} // namespace kinetra
