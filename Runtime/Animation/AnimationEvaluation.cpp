// The legacy component's evaluation: binding its states' curves to targets, ordering the states,
// weighting them per layer, blending the sampled values and adding the additive states on top.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The curve keys of one rebinding: open addressing over the key list, quadratic probing.
struct CurveKeyTable
{
    // Kept in insertion order and never reordered. A key's index here is also its index in
    // m_CurveTargets and in the curve array of each state.
    dynamic_array<CurveKey> keys{kMemTempAlloc};
    // Each bucket holds an index into keys, or -1 when empty.
    dynamic_array<int32_t> buckets{kMemTempAlloc};

    CurveKeyTable()
    {
        // The table is never more than half full, so a probe for a missing key always meets an
        // empty bucket and ends.
        buckets.resize_initialized(32, -1);
        keys.reserve(1024);
    }

    // The hash covers only path and attribute, so type and script have to be compared as well. The
    // path and attribute pointers point into the clips' own curve records, which must stay
    // unchanged while the table is in use.
    static bool Equal(const CurveKey& a, const CurveKey& b)
    {
        return a.hash == b.hash && a.type == b.type && a.script == b.script && strcmp(a.path, b.path) == 0 &&
               strcmp(a.attribute, b.attribute) == 0;
    }

    // The step grows by one each time, so the offsets from the home bucket run 1, 3, 6, 10 and so
    // on. With a power-of-two size this reaches every bucket before repeating. Returns -1 for an
    // unknown key.
    int Find(const CurveKey& key) const
    {
        const size_t mask = buckets.size() - 1;
        size_t at = key.hash & mask;
        for (size_t step = 1;; ++step)
        {
            const int32_t index = buckets[at];
            if (index < 0)
                return -1;
            if (Equal(keys[index], key))
                return index;
            at = (at + step) & mask;
        }
    }

    void Grow()
    {
        // Power-of-two sizes: probing masks the index.
        const size_t size = buckets.size() * 2;
        buckets.clear();
        buckets.resize_initialized(size, -1);
        // Rehashes every key, including the one Insert has just appended, which is why Insert does
        // not place it again after growing.
        for (size_t i = 0; i < keys.size(); ++i)
            Place(static_cast<int32_t>(i));
    }

    // Puts an index in the first free bucket of its probe sequence. It does not look for
    // duplicates; Insert has already done that through Find.
    void Place(int32_t index)
    {
        const size_t mask = buckets.size() - 1;
        size_t at = keys[index].hash & mask;
        for (size_t step = 1; buckets[at] >= 0; ++step)
            at = (at + step) & mask;
        buckets[at] = index;
    }

    // The key's index; a new key gets the next one.
    int Insert(const CurveKey& key)
    {
        const int found = Find(key);
        if (found >= 0)
            return found;
        keys.push_back(key);
        // Grows once more than half the buckets would be used: with 32 buckets, the 17th key (34 >
        // 32) doubles the table to 64.
        if (keys.size() * 2 > buckets.size())
            Grow();
        else
            Place(static_cast<int32_t>(keys.size() - 1));
        return static_cast<int>(keys.size() - 1);
    }
};

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
// The legacy component composes Euler curves Y·X·Z.
constexpr RotationOrder kLegacyEulerOrder = kRotationOrderZXY;

// What a clip's curve lists give a key: which list (so a table entry is only ever read as the
// curve type its target kind expects).
enum CurveList : int
{
    kListRotation,
    kListEuler,
    kListPosition,
    kListScale,
    kListFloat,
};

int KindOfList(int list)
{
    switch (list)
    {
    case kListRotation:
        return kBindRotation;
    case kListEuler:
        return kBindEuler;
    case kListPosition:
        return kBindPosition;
    case kListScale:
        return kBindScale;
    default:
        return kBindFloat;
    }
}

// A float list may drive any kind from kBindFloat upwards, so this relies on the numeric order of
// the kinds. The other lists accept exactly the one kind they map to.
bool ListMatchesKind(int list, int baseKind)
{
    if (list == kListFloat)
        return baseKind >= kBindFloat;
    return KindOfList(list) == baseKind;
}

// Indexed by the first four CurveList values, so the two orders must match. Float curves carry
// their own attribute name instead.
const char* const kTransformAttributes[] = {"m_LocalRotation", "m_LocalEuler", "m_LocalPosition", "m_LocalScale"};

// Rejects curves without keys or with a non-finite time range. Such a curve still reserves its key
// in the table, but RebuildBindings leaves the state's entry for it null.
bool IsUsable(const std::pair<float, float>& range, int keyCount)
{
    return keyCount > 0 && std::isfinite(range.first) && std::isfinite(range.second);
}

// Builds the key of a transform curve from its path and the fixed attribute of its list. The key
// borrows the record's path pointer and does not own it.
template <typename Record> CurveKey TransformKey(Record& record, int list)
{
    CurveKey key;
    key.path = record.path.c_str();
    key.type = TypeOf<Transform>();
    key.attribute = kTransformAttributes[list];
    // Fills the record's cached hash on first use, so later rebindings skip the string hashing. A
    // hash that really comes out as 0 is merely computed again.
    if (record.hash == 0)
        record.hash = ComputeCurveKeyHash(key.path, key.attribute);
    key.hash = record.hash;
    return key;
}

// Unlike a transform key, the type, attribute and script come from the record, so equal paths and
// attributes on different components remain separate keys.
CurveKey FloatKey(FloatCurve& record)
{
    CurveKey key;
    key.path = record.path.c_str();
    key.type = record.classID.type;
    key.attribute = record.attribute.c_str();
    key.script =
        record.script.GetInstanceID() != 0 ? ResolvePPtrForRead(record.script.GetInstanceID(), false) : nullptr;
    if (record.hash == 0)
        record.hash = ComputeCurveKeyHash(key.path, key.attribute);
    key.hash = record.hash;
    return key;
}

// Calls `visit(key, curvePointer, list, usable)` for every curve of the clip in binding order.
template <typename Visit> void ForEachCurve(AnimationClip& clip, Visit&& visit)
{
    // The visiting order decides the index a new key gets. RebuildBindings walks the same lists
    // twice, first to insert keys and then to look them up.
    for (QuaternionCurve& c : clip.m_RotationCurves)
        visit(TransformKey(c, kListRotation), &c, kListRotation,
              IsUsable(c.curve.GetTimeRange(), c.curve.GetKeyCount()));
    for (Vector3Curve& c : clip.m_EulerCurves)
        visit(TransformKey(c, kListEuler), &c, kListEuler, IsUsable(c.curve.GetTimeRange(), c.curve.GetKeyCount()));
    for (Vector3Curve& c : clip.m_PositionCurves)
        visit(TransformKey(c, kListPosition), &c, kListPosition,
              IsUsable(c.curve.GetTimeRange(), c.curve.GetKeyCount()));
    for (Vector3Curve& c : clip.m_ScaleCurves)
        visit(TransformKey(c, kListScale), &c, kListScale, IsUsable(c.curve.GetTimeRange(), c.curve.GetKeyCount()));
    for (FloatCurve& c : clip.m_FloatCurves)
        visit(FloatKey(c), &c, kListFloat, IsUsable(c.curve.GetTimeRange(), c.curve.GetKeyCount()));
}

// The pointer has lost its type, so it must come from an Euler, position or scale list.
// ListMatchesKind ensures this when the state's entries are filled in.
Vector3f SampleVector(const void* curve, float t)
{
    return static_cast<const Vector3Curve*>(curve)->curve.EvaluateClamped(t);
}

Quaternionf SampleRotation(const void* curve, int baseKind, float t)
{
    if (baseKind == kBindRotation)
        return static_cast<const QuaternionCurve*>(curve)->curve.EvaluateClamped(t);
    // Euler keys are in degrees and are interpolated as angles; only the sampled result becomes a
    // quaternion.
    return EulerToQuaternion(SampleVector(curve, t) * kDegreesToRadians, kLegacyEulerOrder);
}

float SampleFloat(const void* curve, float t)
{
    return static_cast<const FloatCurve*>(curve)->curve.Evaluate(t);
}

// The first key's value: the reference an additive state's delta is taken from.
Quaternionf ReferenceRotation(const void* curve, int baseKind)
{
    if (baseKind == kBindRotation)
        return static_cast<const QuaternionCurve*>(curve)->curve.GetKey(0).value;
    return EulerToQuaternion(static_cast<const Vector3Curve*>(curve)->curve.GetKey(0).value * kDegreesToRadians,
                             kLegacyEulerOrder);
}

// Weighted rotations can nearly cancel out. Below this length the direction means nothing and the
// division would blow up, so identity is returned.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return q / length;
}

// Selects the states that take part in the normal blend. ApplyAdditiveStates makes the same tests
// but takes blend mode 1, so no state is used in both passes.
bool Qualifies(const AnimationState& s)
{
    return s.GetClip() != nullptr && s.IsEnabled() && s.GetWeight() > 0.0001f && s.GetBlendMode() == 0;
}

// One normalised weight per state: a layer (a run of selected states, grouped by the state before
// each in the list) takes what its weights add up to of the remaining weight.
void CalculateStateWeights(AnimationState* const* states, int count, const bool* selected, float* weights)
{
    dynamic_array<float> sums(kMemTempAlloc);
    dynamic_array<int> groups(kMemTempAlloc);
    // The extra element keeps sums[0] valid for an empty list, because the loop over the groups
    // below runs at least once.
    sums.resize_initialized(static_cast<size_t>(count) + 1, 0.0f);
    groups.resize_initialized(static_cast<size_t>(count), 0);
    int g = 0;
    int previous = count > 0 ? states[0]->GetLayer() : 0;
    for (int j = 0; j < count; ++j)
    {
        if (selected[j])
        {
            if (states[j]->GetLayer() != previous)
                ++g;
            sums[g] += states[j]->GetWeight();
            weights[j] = states[j]->GetWeight();
            groups[j] = g;
        }
        else
            weights[j] = 0.0f, groups[j] = 0;
        previous = states[j]->GetLayer();
    }
    // Groups are served in list order, so SortStates has to put higher layers first. With layer
    // sums 0.6 and 0.8, the first keeps 0.6 and leaves 0.4, and the second gets 0.8 * 0.4 = 0.32.
    // The final scaling by 1 / 0.92 gives about 0.65 and 0.35.
    float remaining = 1.0f;
    for (int k = 0; k <= g; ++k)
    {
        const float sum = sums[k];
        // Only sums above 1 are scaled down. Weights 1 and 3 in one layer sum to 4 and become 0.25
        // and 0.75, and nothing remains for the layers after it.
        sums[k] = remaining / std::max(sum, 1.0f);
        remaining *= 1.0f - sum;
        // Written as a negated test so that a NaN is also turned into 0, along with negative
        // remainders.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int j = 0; j < count; ++j)
    {
        weights[j] *= sums[groups[j]];
        total += weights[j];
    }
    // Stretches the weights to a total of 1, so a lone state at weight 0.3 applies fully. A total
    // close to zero gives all-zero weights instead of a huge factor.
    const float scale = total > 0.0001f ? 1.0f / total : 0.0f;
    for (int j = 0; j < count; ++j)
        weights[j] *= scale;
}

// Kinds 5 and 6 tell their target once per run of writes to it.
struct FieldChangeNotifier
{
    // The target written last and not yet told; null when nothing is pending.
    Object* remembered = nullptr;
    void Wrote(const CurveTarget& target)
    {
        const int kind = target.BaseKind();
        // Writes of other kinds leave the pending target alone, so they do not break up a run.
        if ((kind != kBindFloat && kind != kBindBool) || target.target == remembered)
            return;
        // The previous target is told when a different one is written. Writes to A, A, B, A
        // therefore tell A, then B, then A again at the closing Flush.
        Flush();
        remembered = target.target;
    }
    // Must also be called after the last write, because otherwise the final target would never be
    // told.
    void Flush()
    {
        if (remembered != nullptr)
            remembered->OnAfterLoad(16);
        remembered = nullptr;
    }
};

// Blends the contributing states' samples for one target and writes the result.
void BlendTarget(const CurveTarget& target, size_t index, AnimationState* const* states, const float* weights,
                 int count, const bool* contributes, FieldChangeNotifier& notifier)
{
    const int kind = target.BaseKind();
    if (kind == kBindNone)
        return;
    if (kind == kBindPosition || kind == kBindScale)
    {
        Vector3f v(0.0f, 0.0f, 0.0f);
        // The weights already add up to about 1 over the contributing states, so the plain
        // weighted sum is the average and needs no division.
        for (int k = 0; k < count; ++k)
            if (contributes[k])
                v += SampleVector(states[k]->GetCurves()[index], states[k]->GetWrappedTime()) * weights[k];
        // Silent writes: NotifyAnimatedTransforms tells the animated roots' subtrees once.
        Transform* t = static_cast<Transform*>(target.target);
        if (kind == kBindPosition)
            t->SetLocalPositionWithoutNotification(v);
        else
            t->SetLocalScaleWithoutNotification(v);
    }
    else if (kind == kBindRotation || kind == kBindEuler)
    {
        // Starts from all zeros, not identity, so that only the samples count. The dot product
        // with the first sample is then 0, so that sample is never flipped and sets the sign for
        // the rest.
        Quaternionf s(0.0f, 0.0f, 0.0f, 0.0f);
        for (int k = 0; k < count; ++k)
        {
            if (!contributes[k])
                continue;
            Quaternionf q = SampleRotation(states[k]->GetCurves()[index], kind, states[k]->GetWrappedTime());
            // q and -q are the same rotation. Flipping a sample to the side of the running sum
            // stops equivalent rotations from cancelling each other.
            if (Dot(s, q) < 0.0f)
                q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
            s = Quaternionf(s.x + q.x * weights[k], s.y + q.y * weights[k], s.z + q.z * weights[k],
                            s.w + q.w * weights[k]);
        }
        static_cast<Transform*>(target.target)->SetLocalRotationWithoutNotification(NormalizedOrIdentity(s));
    }
    else
    {
        float v = 0.0f;
        for (int k = 0; k < count; ++k)
            if (contributes[k])
                v += SampleFloat(states[k]->GetCurves()[index], states[k]->GetWrappedTime()) * weights[k];
        target.SetFloatValue(v);
        notifier.Wrote(target);
    }
}

// The array is null when there are no keys at all. A single entry is null when the clip lacks the
// key, the curve is unusable or of the wrong kind, or the state does not mix that transform.
bool HasEntry(const AnimationState& s, size_t index)
{
    return s.GetCurves() != nullptr && s.GetCurves()[index] != nullptr;
}
} // namespace

// ---- binding --------------------------------------------------------------------------------------

void Animation::ValidateCurveTargets()
{
    // Targets die only by leaving the instance-ID map: nothing left it, nothing to look up.
    const uint64_t removals = GetInstanceIDMapRemovalCount();
    if (removals == m_ValidatedRemovals)
        return;
    // Stored before the scan, so a pass that finds every target alive is not repeated until
    // something else is removed.
    m_ValidatedRemovals = removals;
    for (const CurveTarget& target : m_CurveTargets)
        if (InstanceIDToObjectNoLoad(target.targetID) != target.target)
        {
            // One lost target invalidates the whole binding. EvaluateStates runs this check before
            // testing the dirty mask, so the rebuild happens in the same evaluation.
            ReleaseCurveTargets();
            m_DirtyMask |= AnimationState::kDirtyBindings;
            return;
        }
}

// Creates one target per key at the same index and gathers what the later change notification
// needs. Without a root transform every target stays unbound.
void Animation::BindAllKeys(CurveKeyTable& table)
{
    m_CurveTargets.clear();
    m_CurveTargets.resize_initialized(table.keys.size(), CurveTarget());
    m_AnimatedTransforms.clear();
    m_TransformChangeMask = 0;
    Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (root == nullptr)
        return;
    dynamic_array<Transform*> marked(kMemTempAlloc);
    for (size_t i = 0; i < table.keys.size(); ++i)
    {
        const CurveKey& key = table.keys[i];
        CurveTarget bound;
        // A key that cannot be bound keeps its default entry, so the indices of the keys after it
        // still line up.
        if (!BindCurveKey(key, *root, bound))
            continue;
        if (key.type != nullptr && key.type == TypeOf<Transform>())
        {
            // Collects over all keys which parts of a transform are animated: position 1, rotation
            // 2, scale 8. Clips that move and scale but never rotate give 9.
            if (strcmp(key.attribute, "m_LocalRotation") == 0 || strcmp(key.attribute, "m_LocalEuler") == 0)
                m_TransformChangeMask |= 2;
            else if (strcmp(key.attribute, "m_LocalPosition") == 0)
                m_TransformChangeMask |= 1;
            else if (strcmp(key.attribute, "m_LocalScale") == 0)
                m_TransformChangeMask |= 8;
            if (m_TransformChangeMask != 0)
                marked.push_back(static_cast<Transform*>(bound.target));
        }
        m_CurveTargets[i] = bound;
    }
    // The top-most animated transforms, depth first in child order.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        // The search does not go below a marked transform, because its entry already stands for
        // the whole subtree.
        if (std::find(marked.begin(), marked.end(), t) != marked.end())
        {
            m_AnimatedTransforms.push_back(t);
            continue;
        }
        // Children are pushed last to first so that the first child is popped first. The decrement
        // inside the condition lets the unsigned index stop at 0 without wrapping.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
}

// Works in two passes: first the keys of all states' clips are merged and bound, then each state
// gets an array, indexed by key, of pointers to its own curves. All states therefore share one
// index space, and blending needs no lookups.
void Animation::RebuildBindings()
{
    CurveKeyTable table;
    for (AnimationState* s : m_States)
        if (AnimationClip* clip = s->GetClip())
            ForEachCurve(*clip, [&](const CurveKey& key, void*, int, bool) { table.Insert(key); });
    BindAllKeys(table);
    // The targets have just been resolved, so the next ValidateCurveTargets need not scan them
    // unless something is removed after this point.
    m_ValidatedRemovals = GetInstanceIDMapRemovalCount();
    const size_t count = table.keys.size();
    for (AnimationState* s : m_States)
    {
        const void** curves = nullptr;
        if (count > 0)
        {
            curves = static_cast<const void**>(TARVO_MALLOC(kMemAnimation, count * sizeof(void*)));
            // Null means that this state has no curve for the key, which is what HasEntry tests.
            memset(curves, 0, count * sizeof(void*));
        }
        if (AnimationClip* clip = s->GetClip(); clip != nullptr && curves != nullptr)
            ForEachCurve(*clip,
                         [&](const CurveKey& key, void* curve, int list, bool usable)
                         {
                             if (!usable)
                                 return;
                             // Cannot be -1, because the first pass inserted every key of every
                             // state's clip.
                             const int i = table.Find(key);
                             const CurveTarget& target = m_CurveTargets[i];
                             // The kind comes from the bound target, so a curve whose list does
                             // not fit it is dropped here. Later code casts the stored pointer by
                             // kind alone.
                             const int kind = target.BaseKind();
                             if (kind == kBindNone || !ListMatchesKind(list, kind))
                                 return;
                             // Kinds up to kBindEuler are bound to transforms, which makes the
                             // cast valid. Mixing is decided here once, so changing it takes a
                             // rebinding.
                             if (kind <= kBindEuler && !s->ShouldMixTransform(*static_cast<Transform*>(target.target)))
                                 return;
                             // If a clip holds the same key twice, the curve visited last wins.
                             curves[i] = curve;
                         });
        // The state takes over the array. States without a clip also get a new one, all null, that
        // matches the current key count.
        s->SetOwnedCurves(curves);
    }
    // The old state masks went with the old targets. Clearing the count makes BuildActiveStates
    // see a change and compute them again.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~static_cast<uint32_t>(AnimationState::kDirtyBindings);
}

// ---- evaluation -----------------------------------------------------------------------------------

void Animation::SortStates()
{
    // Layers descending, then names descending (bytes unsigned; a longer name after its prefix).
    std::sort(m_States.begin(), m_States.end(),
              [](const AnimationState* a, const AnimationState* b)
              {
                  if (a->GetLayer() != b->GetLayer())
                      return a->GetLayer() > b->GetLayer();
                  return strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
              });
}

// Collects the qualifying states in list order and refreshes each target's state mask when that
// list changes. Returns false if the fixed list fills up while states remain unexamined; the
// previous list is then kept and the caller uses BlendAllStates.
bool Animation::BuildActiveStates()
{
    AnimationState* list[kMaxActiveStates];
    int n = 0;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (!Qualifies(*m_States[i]))
            continue;
        list[n++] = m_States[i];
        if (n == kMaxActiveStates && i + 1 < m_States.size())
            return false;
    }
    bool changed = n != m_ActiveStateCount;
    for (int k = 0; k < n && !changed; ++k)
        changed = list[k] != m_ActiveStates[k];
    // Masks depend on which states are active and in what order, not on weights or times, so an
    // unchanged list keeps them.
    if (!changed)
        return true;
    std::copy(list, list + n, m_ActiveStates);
    m_ActiveStateCount = n;
    for (size_t t = 0; t < m_CurveTargets.size(); ++t)
    {
        // Bit k stands for m_ActiveStates[k]: a target with curves in the first and third active
        // states gets mask 5.
        uint32_t mask = 0;
        for (int k = 0; k < n; ++k)
            if (HasEntry(*list[k], t))
                mask |= 1u << k;
        m_CurveTargets[t].stateMask = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    const int n = m_ActiveStateCount;
    float weights[kMaxActiveStates];
    bool selected[kMaxActiveStates] = {};
    // The selected states' curves, times and weights side by side: position and scale targets,
    // most of them, are blended from these without asking the states.
    struct Contributor
    {
        const void* const* curves;
        float time;
        float weight;
    };
    Contributor contributors[kMaxActiveStates];
    int contributorCount = 0;
    // Weights depend on which states have a curve for the target, so they are computed per mask
    // and reused for as long as neighbouring targets share it.
    auto select = [&](uint32_t mask)
    {
        for (int k = 0; k < n; ++k)
            selected[k] = (mask & (1u << k)) != 0;
        CalculateStateWeights(m_ActiveStates, n, selected, weights);
        contributorCount = 0;
        for (int k = 0; k < n; ++k)
            if (selected[k])
                contributors[contributorCount++] = {m_ActiveStates[k]->GetCurves(), m_ActiveStates[k]->GetWrappedTime(),
                                                    weights[k]};
    };
    uint32_t lastMask = m_CurveTargets.empty() ? 0 : m_CurveTargets[0].stateMask;
    select(lastMask);
    FieldChangeNotifier notifier;
    for (size_t i = 0; i < m_CurveTargets.size(); ++i)
    {
        const CurveTarget& target = m_CurveTargets[i];
        const uint32_t mask = target.stateMask;
        if (mask != lastMask)
        {
            select(mask);
            lastMask = mask;
        }
        // No active state animates this target, so it keeps its present value.
        if (mask == 0)
            continue;
        const int kind = target.BaseKind();
        if (kind == kBindPosition || kind == kBindScale)
        {
            // As BlendTarget: the same samples summed in the same order.
            Vector3f v(0.0f, 0.0f, 0.0f);
            // The entries need no null test, because a contributor was selected by a mask bit that
            // is set only where the curve exists.
            for (int c = 0; c < contributorCount; ++c)
                v += SampleVector(contributors[c].curves[i], contributors[c].time) * contributors[c].weight;
            Transform* t = static_cast<Transform*>(target.target);
            if (kind == kBindPosition)
                t->SetLocalPositionWithoutNotification(v);
            else
                t->SetLocalScaleWithoutNotification(v);
            continue;
        }
        BlendTarget(target, i, m_ActiveStates, weights, n, selected, notifier);
    }
    notifier.Flush();
}

// Handles any number of states without masks, at the cost of choosing the states and computing
// their weights anew for every target.
void Animation::BlendAllStates()
{
    const int n = static_cast<int>(m_States.size());
    dynamic_array<float> weights(kMemTempAlloc);
    dynamic_array<uint8_t> selected(kMemTempAlloc);
    weights.resize_initialized(n, 0.0f);
    selected.resize_initialized(n, 0);
    bool* chosen = reinterpret_cast<bool*>(selected.data());
    FieldChangeNotifier notifier;
    for (size_t i = 0; i < m_CurveTargets.size(); ++i)
    {
        bool any = false;
        for (int k = 0; k < n; ++k)
            chosen[k] = Qualifies(*m_States[k]) && HasEntry(*m_States[k], i);
        CalculateStateWeights(m_States.data(), n, chosen, weights.data());
        for (int k = 0; k < n; ++k)
        {
            // Drops states left without weight, for example those below a layer that used it all
            // up. If none remain, the target is not written.
            chosen[k] = chosen[k] && weights[k] > 0.0001f;
            any = any || chosen[k];
        }
        if (any)
            BlendTarget(m_CurveTargets[i], i, m_States.data(), weights.data(), n, chosen, notifier);
    }
    notifier.Flush();
}

// Adds each additive state's change since its first key to the value now on the transform, so it
// has to run after the normal blend. Float and bool targets are not touched.
void Animation::ApplyAdditiveStates()
{
    dynamic_array<AnimationState*> additive(kMemTempAlloc);
    for (AnimationState* s : m_States)
        if (s->GetBlendMode() == 1 && s->GetClip() != nullptr && s->IsEnabled() && s->GetWeight() > 0.0001f)
            additive.push_back(s);
    if (additive.empty())
        return;
    for (size_t i = 0; i < m_CurveTargets.size(); ++i)
    {
        const CurveTarget& target = m_CurveTargets[i];
        const int kind = target.BaseKind();
        if (kind < kBindPosition || kind > kBindEuler)
            continue;
        Transform* t = static_cast<Transform*>(target.target);
        bool contributed = false;
        if (kind == kBindPosition || kind == kBindScale)
        {
            Vector3f v = kind == kBindPosition ? t->GetLocalPosition() : t->GetLocalScale();
            for (AnimationState* s : additive)
            {
                if (!HasEntry(*s, i))
                    continue;
                // Additive weights are clamped one by one and not normalised, so several states at
                // full weight add up in full.
                const float factor = std::clamp(s->GetWeight(), 0.0f, 1.0f);
                const Vector3Curve* curve = static_cast<const Vector3Curve*>(s->GetCurves()[i]);
                // With a first key of 1, a sample of 3 and a weight of 0.5, this adds 1. Scale is
                // offset in the same way, not multiplied.
                v += (curve->curve.EvaluateClamped(s->GetWrappedTime()) - curve->curve.GetKey(0).value) * factor;
                contributed = true;
            }
            if (contributed)
                kind == kBindPosition ? t->SetLocalPositionWithoutNotification(v)
                                      : t->SetLocalScaleWithoutNotification(v);
        }
        else
        {
            Quaternionf current = t->GetLocalRotation();
            for (AnimationState* s : additive)
            {
                if (!HasEntry(*s, i))
                    continue;
                const float f = std::clamp(s->GetWeight(), 0.0f, 1.0f);
                const void* curve = s->GetCurves()[i];
                const Quaternionf q = SampleRotation(curve, kind, s->GetWrappedTime());
                // The rotation that leads from the first key to the current sample, so a state
                // resting on its first key adds nothing.
                Quaternionf d = Conjugate(ReferenceRotation(curve, kind)) * q;
                // Picks the representation nearer to identity, so that a partial weight fades
                // along the shorter arc.
                if (d.w < 0.0f)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                // Blends from identity to d by f and then normalises. f = 0 gives identity and f =
                // 1 gives d; with f = 0.5 and d.w = 0.6, w becomes 0.8 before normalising.
                d = NormalizedOrIdentity(Quaternionf(f * d.x, f * d.y, f * d.z, 1.0f + f * (d.w - 1.0f)));
                // Applied on the right, so each delta turns about the axes already rotated so far.
                // With several additive states the result depends on their order in the list.
                current = current * d;
                contributed = true;
            }
            if (contributed)
                t->SetLocalRotationWithoutNotification(NormalizedOrIdentity(current));
        }
    }
}

// Runs one evaluation. Bindings and order are brought up to date first, because the active list
// and the masks are built from both.
void Animation::EvaluateStates()
{
    ValidateCurveTargets();
    if (m_DirtyMask & AnimationState::kDirtyBindings)
        RebuildBindings();
    if (m_DirtyMask & AnimationState::kDirtySortOrder)
    {
        SortStates();
        m_DirtyMask &= ~static_cast<uint32_t>(AnimationState::kDirtySortOrder);
        // The mask bits follow the order of the states, so the active list has to be rebuilt after
        // sorting. The curve arrays belong to the states and move with them.
        m_ActiveStateCount = 0;
    }
    if (m_CurveTargets.empty())
        return;
    if (BuildActiveStates())
    {
        // With no normal state active the blend is skipped, but additive states are still applied
        // below.
        if (m_ActiveStateCount != 0)
            BlendActiveStates();
    }
    else
        BlendAllStates();
    ApplyAdditiveStates();
    // Comes last because the transform writes above are silent, so one notification covers both
    // the blend and the additive pass.
    NotifyAnimatedTransforms();
}
