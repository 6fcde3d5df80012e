/*
 * Stores time-sorted keys and samples them as cubics, for floats, vectors and quaternions alike.
 * Evaluate and EvaluateClamped answer from a cached segment while t stays inside it; on a miss
 * they find the keys around t with FindSegmentKeys, turn them into polynomial coefficients with
 * FillSegmentCache and evaluate those. The cached index doubles as the starting point of the next
 * search. Cached coefficients are copies of key data, so edits to keys or wrap modes have to be
 * followed by InitCache before the next sample. The editing methods cut, close and smooth curves
 * on top of the same key array and rely on its time order.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Serves two purposes: as a slope it marks a stepped segment, and as a cache start time it marks a
// cache that holds nothing.
const float kCurveInfinity = std::numeric_limits<float>::infinity();

// First key whose time is not below t (keys are sorted by time).
template <typename KeyArray> size_t LowerBoundByTime(const KeyArray& keys, float t)
{
    // A binary search, so unsorted keys give a meaningless index. When every key lies before t the
    // result is the key count, which is not a valid key index.
    return static_cast<size_t>(
        std::partition_point(keys.begin(), keys.end(), [t](const auto& key) { return key.time < t; }) - keys.begin());
}

// Component access shared by the three value types.
template <typename T> struct Components;

// The float version ignores the index, so loops over kCount work unchanged for scalars and for
// multi-component values.
template <> struct Components<float>
{
    static constexpr int kCount = 1;
    static float& At(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};

template <> struct Components<Vector3f>
{
    static constexpr int kCount = 3;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};

template <> struct Components<Quaternionf>
{
    static constexpr int kCount = 4;
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

template <typename T> T Zero()
{
    T v;
    for (int i = 0; i < Components<T>::kCount; ++i)
        Components<T>::At(v, i) = 0.0f;
    return v;
}

// Any component stepped (+infinity in either slope).
template <typename T> bool AnyStepped(const T& outSlope, const T& inSlope)
{
    // Just +infinity counts as stepped; a slope of -infinity does not match.
    for (int i = 0; i < Components<T>::kCount; ++i)
        if (Components<T>::Get(outSlope, i) == kCurveInfinity || Components<T>::Get(inSlope, i) == kCurveInfinity)
            return true;
    return false;
}

// An exponent field of all ones means infinity or NaN. Testing the bits keeps the answer
// independent of floating-point optimisation settings, and memcpy reads them without breaking
// aliasing rules.
bool IsFiniteBits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return (b & 0x7f800000u) != 0x7f800000u;
}

float HermiteValue(float s, float v0, float v1, float a, float b)
{
    const float s2 = s * s, s3 = s2 * s;
    return v0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + a * (s3 - 2.0f * s2 + s) + b * (s3 - s2) +
           v1 * (3.0f * s2 - 2.0f * s3);
}
} // namespace

template <typename T>
KeyframeTpl<T>::KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(Zero<T>()), outSlope(Zero<T>())
{
}

// With both times at +infinity the test time <= t && t < timeEnd fails for any t, so the next
// sample has to search. Index 0 is merely a harmless search hint.
template <typename T> void CurveSegmentCache<T>::Invalidate()
{
    index = 0;
    time = kCurveInfinity;
    timeEnd = kCurveInfinity;
    for (T& c : coeff)
        c = Zero<T>();
}

template <typename T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemAnimation), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp),
      m_RotationOrder(kRotationOrderDefault)
{
}

// Resets the two built-in caches. A cache that a caller passes to Evaluate or EvaluateClamped is
// not reached from here; its owner must invalidate it after the curve changes.
template <typename T> void AnimationCurveTpl<T>::InitCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

// The scripting numbers differ from the internal ones: 0 becomes 3, 1 becomes 2, 2 becomes 1 and 4
// becomes 0. Unknown numbers fall back to clamping.
template <typename T> int AnimationCurveTpl<T>::ConvertScriptingWrapMode(int mode)
{
    switch (mode)
    {
    case 0:
        return kCurveWrapRepeatUncached;
    case 1:
        return kCurveWrapClamp;
    case 2:
        return kCurveWrapRepeat;
    case 3:
        return kCurveWrapClamp;
    case 4:
        return kCurveWrapPingPong;
    default:
        return kCurveWrapClamp;
    }
}

template <typename T> void AnimationCurveTpl<T>::SetPreWrapMode(int mode)
{
    m_PreInfinity = ConvertScriptingWrapMode(mode);
    // The cached segment may lie outside the key range and have been built under the old mode, so
    // it cannot be kept.
    InitCache();
}

template <typename T> void AnimationCurveTpl<T>::SetPostWrapMode(int mode)
{
    m_PostInfinity = ConvertScriptingWrapMode(mode);
    InitCache();
}

template <typename T> std::pair<float, float> AnimationCurveTpl<T>::GetTimeRange() const
{
    if (m_Curve.empty())
        return {kCurveInfinity, -kCurveInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

// Guards code that divides by or clamps to the key range; an empty curve counts as not finite.
template <typename T> bool AnimationCurveTpl<T>::HasFiniteEnds() const
{
    return !m_Curve.empty() && std::isfinite(m_Curve.front().time) && std::isfinite(m_Curve.back().time);
}

// Inserts at the lower bound, which keeps the array sorted without a separate sort. Adding time
// 1.5 to keys at 0, 1 and 2 inserts at index 2 and returns 2. An equal time is refused, since two
// keys at one time would form a segment of zero length.
template <typename T> int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    const size_t lo = LowerBoundByTime(m_Curve, key.time);
    if (lo < m_Curve.size() && m_Curve[lo].time == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + lo, key);
    InitCache();
    return (int)lo;
}

// Erases the half-open range [first, last) after clamping it to the existing keys. With 4 keys,
// (-2, 9) becomes (0, 4) and removes all of them; an empty or reversed range removes nothing.
template <typename T> void AnimationCurveTpl<T>::EraseKeys(int first, int last)
{
    const int n = GetKeyCount();
    if (first < 0)
        first = 0;
    if (last > n)
        last = n;
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InitCache();
}

// Compacts the array in place, keeping the order of the remaining keys. Slopes are deliberately
// not tested, because an infinite slope is the valid mark of a stepped segment. The caches are not
// reset here; Assign does that afterwards.
template <typename T> void AnimationCurveTpl<T>::RemoveNonFiniteKeys()
{
    size_t out = 0;
    for (size_t i = 0; i < m_Curve.size(); ++i)
    {
        const Key& k = m_Curve[i];
        bool finite = IsFiniteBits(k.time);
        for (int c = 0; c < Components<T>::kCount && finite; ++c)
            finite = IsFiniteBits(Components<T>::Get(k.value, c));
        if (finite)
        {
            if (out != i)
                m_Curve[out] = k;
            ++out;
        }
    }
    if (out != m_Curve.size())
        m_Curve.erase(m_Curve.begin() + out, m_Curve.end());
}

// Takes the keys in the order given and does not sort them, so the source must already be in time
// order.
template <typename T> void AnimationCurveTpl<T>::Assign(const Key* first, const Key* last)
{
    m_Curve.assign(first, last);
    RemoveNonFiniteKeys();
    InitCache();
}

// Maps t into the key range by the wrap mode of the side it falls on; times inside the range, both
// ends included, pass through. With keys from 0 to 2 and t = 2.5, clamp gives 2, either repeat
// mode gives 0.5 and ping-pong gives 1.5.
template <typename T> float AnimationCurveTpl<T>::ApplyWrapModes(float t) const
{
    if (m_Curve.empty())
        return t;
    const float f = m_Curve.front().time, e = m_Curve.back().time;
    const float r = e - f;
    int mode;
    if (t < f)
        mode = m_PreInfinity;
    else if (t > e)
        mode = m_PostInfinity;
    else
        return t;
    // Written as !(r > 0) so that a zero range, and also a NaN one, takes the clamp path instead
    // of reaching the divisions by r below.
    if (mode == kCurveWrapClamp || !(r > 0.0f))
        return t < f ? f : e;
    const float d = t - f;
    if (mode != kCurveWrapPingPong)
        return f + d - r * std::floor(d / r);
    // The period is 2r: the remainder runs over 0 to 2r, and its distance from r folds the second
    // half back onto the range.
    return f + (r - std::fabs(d - 2.0f * r * std::floor(d / (2.0f * r)) - r));
}

// Returns the left and right key index around t, for a curve with at least one key. It first tries
// the hinted segment and its close neighbours, which covers steady playback in either direction,
// then falls back to a binary search. A stale hint costs time but does not change the result for
// sorted keys.
template <typename T> std::pair<int, int> AnimationCurveTpl<T>::FindSegmentKeys(const Cache& cache, float t) const
{
    const int n = GetKeyCount();
    const Key* keys = m_Curve.data();
    // A hint from another curve may be out of range: search then.
    const int hint = cache.index >= 0 && cache.index < n ? cache.index : -1;
    if (hint != -1)
    {
        if (t > keys[hint].time)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Earlier rounds have shown t is not before the key at hint + i, so the first
                // later key found ends the segment. With hint 4 and t between keys 5 and 6, the
                // second round returns {5, 6}.
                const int next = hint + i + 1;
                if (next < n && t < keys[next].time)
                {
                    const int left = hint + i;
                    return {left, left + 1 < n - 1 ? left + 1 : n - 1};
                }
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                const int left = hint - i;
                if (left >= 0 && t >= keys[left].time)
                    return {left, left + 1 < n - 1 ? left + 1 : n - 1};
            }
        }
    }
    // Upper bound: number of keys with time <= t.
    int lo = 0, hi = n;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (keys[mid].time <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Both indices are clamped: t before the first key gives {0, 0}, and t at or after the last
    // gives {n - 1, n - 1}. For keys at 0, 1 and 2, t = 1.5 ends with lo = 2 and gives {1, 2}.
    const int left = lo - 1 < 0 ? 0 : lo - 1;
    return {left, lo < n - 1 ? lo : n - 1};
}

// Converts the Hermite segment between keys l and r into a polynomial in the time since its start.
// The offset moves the segment from key time to evaluation time, so repeated cycles can hit the
// cache without wrapping t again.
template <typename T> void AnimationCurveTpl<T>::FillSegmentCache(Cache& cache, int l, int r, float offset) const
{
    const Key& kl = m_Curve[l];
    const Key& kr = m_Curve[r];
    cache.index = l;
    cache.time = kl.time + offset;
    cache.timeEnd = kr.time + offset;
    // The lower bound avoids dividing by zero when l and r are the same key. That segment is then
    // empty (time equals timeEnd), and sampling right at the key still yields its value.
    const float dx = std::fmax(kr.time - kl.time, 0.0001f);
    // One stepped component holds the whole quaternion, since mixing held and interpolated
    // components would not give a meaningful rotation. Vector components step independently.
    const bool quaternionStepped = std::is_same_v<T, Quaternionf> && AnyStepped(kl.outSlope, kr.inSlope);
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        const float m1 = Components<T>::Get(kl.outSlope, i);
        const float m2 = Components<T>::Get(kr.inSlope, i);
        const float v0 = Components<T>::Get(kl.value, i);
        const float dy = Components<T>::Get(kr.value, i) - v0;
        if (quaternionStepped || m1 == kCurveInfinity || m2 == kCurveInfinity)
        {
            Components<T>::At(cache.coeff[0], i) = 0.0f;
            Components<T>::At(cache.coeff[1], i) = 0.0f;
            Components<T>::At(cache.coeff[2], i) = 0.0f;
        }
        else
        {
            // For values 0 to 1 over dx = 2 with flat slopes, the coefficients are -0.25, 0.75, 0
            // and 0; at d = 2 this gives -2 + 3 = 1, the right key's value.
            Components<T>::At(cache.coeff[0], i) = (m1 * dx + m2 * dx - 2.0f * dy) / (dx * dx * dx);
            Components<T>::At(cache.coeff[1], i) = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / (dx * dx);
            Components<T>::At(cache.coeff[2], i) = m1;
        }
        Components<T>::At(cache.coeff[3], i) = v0;
    }
}

namespace
{
// Leaves the index alone; callers set it themselves so that the next search starts at the proper
// end of the curve.
template <typename T> void SetConstantSegment(CurveSegmentCache<T>& c, float start, float end, const T& value)
{
    c.time = start;
    c.timeEnd = end;
    c.coeff[0] = c.coeff[1] = c.coeff[2] = Zero<T>();
    c.coeff[3] = value;
}
} // namespace

// Some compilers instantiate constrained members in an explicit class instantiation even when
// the constraint fails, so the bodies of the type-specific members stay well-formed for every T.
template <typename T>
float AnimationCurveTpl<T>::Evaluate(float t, Cache* cacheIn) const requires std::is_same_v<T, float>
{
    if constexpr (!std::is_same_v<T, float>)
        return 0.0f;
    else
    {
        // Although the method is const, it writes to the mutable m_Cache unless the caller
        // supplies a cache of its own.
        Cache& c = cacheIn ? *cacheIn : m_Cache;
        const int n = GetKeyCount();
        // A single key has a zero time range, which would be a divisor further down, so it is
        // answered before anything else.
        if (n == 1)
            return m_Curve[0].value;
        if (c.time <= t && t < c.timeEnd)
            return c.Evaluate(t);
        if (!HasFiniteEnds())
            return 0.0f;

        const float f = m_Curve.front().time, e = m_Curve.back().time;
        // t wrapped into the key range, used by the repeat branches. With keys from 1 to 3 and t =
        // 6 it is 1 + 5 - 2 * 2 = 2.
        const float w = f + (t - f) - (e - f) * std::floor((t - f) / (e - f));
        if (t >= e)
        {
            if (m_PostInfinity == kCurveWrapRepeat)
            {
                // Rounding can leave w slightly outside the range, so it is clamped before the
                // search. In the example above the offset is 6 - 2 = 4, and the segment from 1 to
                // 3 is cached as 5 to 7.
                const float m = std::fmin(std::fmax(w, f), e);
                const auto seg = FindSegmentKeys(c, m);
                FillSegmentCache(c, seg.first, seg.second, t - m);
            }
            else if (m_PostInfinity == kCurveWrapClamp)
            {
                c.index = n - 1;
                SetConstantSegment(c, e, kCurveInfinity, m_Curve.back().value);
            }
            else
            {
                // Reached by ping-pong and the uncached repeat mode. Ping-pong runs every other
                // cycle backwards, which a cached segment with a plain time offset cannot express.
                return EvaluateUncached(t);
            }
        }
        else if (t < f)
        {
            if (m_PreInfinity == kCurveWrapRepeat)
            {
                const auto seg = FindSegmentKeys(c, w);
                FillSegmentCache(c, seg.first, seg.second, t - w);
            }
            else if (m_PreInfinity == kCurveWrapClamp)
            {
                c.index = 0;
                // The held value is cached from 1000 before t up to the first key, so moving
                // further back within that span needs no new search. With the first key at 0 and t
                // = -5, the segment is -1005 to 0.
                SetConstantSegment(c, t - 1000.0f, f, m_Curve.front().value);
            }
            else
            {
                return EvaluateUncached(t);
            }
        }
        else
        {
            const auto seg = FindSegmentKeys(c, t);
            FillSegmentCache(c, seg.first, seg.second, 0.0f);
        }
        return c.Evaluate(t);
    }
}

// Handles a cache miss without consulting the wrap modes. At exactly the last key's time the
// search returns that key twice, and the resulting empty segment evaluates to its value.
template <typename T> T AnimationCurveTpl<T>::EvaluateClampedMiss(float t, Cache& c) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return Zero<T>();
    if (n == 1)
        return m_Curve[0].value;
    const float f = m_Curve.front().time, e = m_Curve.back().time;
    if (t > e)
    {
        c.index = n - 1;
        SetConstantSegment(c, e, kCurveInfinity, m_Curve.back().value);
    }
    else if (t < f)
    {
        c.index = 0;
        SetConstantSegment(c, t - 1000.0f, f, m_Curve.front().value);
    }
    else
    {
        const auto seg = FindSegmentKeys(c, t);
        FillSegmentCache(c, seg.first, seg.second, 0.0f);
    }
    return c.Evaluate(t);
}

// Wraps t and evaluates the Hermite form directly. It writes no cache and reads m_Cache just for
// its index as a search hint.
template <typename T> float AnimationCurveTpl<T>::EvaluateUncached(float t) const requires std::is_same_v<T, float>
{
    if constexpr (!std::is_same_v<T, float>)
        return 0.0f;
    else
    {
        const int n = GetKeyCount();
        if (n == 0)
            return 0.0f;
        if (n == 1)
            return m_Curve[0].value;
        const float tw = ApplyWrapModes(t);
        const auto seg = FindSegmentKeys(m_Cache, tw);
        const Key& l = m_Curve[seg.first];
        const Key& r = m_Curve[seg.second];
        if (l.outSlope == kCurveInfinity || r.inSlope == kCurveInfinity)
            return l.value;
        const float dx = r.time - l.time;
        float s = 0.0f, a = 0.0f, b = 0.0f;
        // When both indices name the same key, s and the tangents stay 0 and the result is the
        // left value, with no division by dx.
        if (dx != 0.0f)
        {
            s = (tw - l.time) / dx;
            a = dx * l.outSlope;
            b = dx * r.inSlope;
        }
        return HermiteValue(s, l.value, r.value, a, b);
    }
}

// Gives the left key of the segment strictly inside the curve, or -1 at or beyond either end. A
// time exactly on an inner key belongs to the segment before it: for keys at 0, 1 and 2, t = 1
// gives 0, where FindSegmentKeys would give {1, 2}.
template <typename T> int AnimationCurveTpl<T>::FindInteriorSegment(float t) const
{
    const int n = GetKeyCount();
    if (n == 0 || t <= m_Curve.front().time || t >= m_Curve.back().time)
        return -1;
    const int lo = (int)LowerBoundByTime(m_Curve, t);
    int index = lo - 1;
    if (index < 0)
        index = 0;
    if (index > n - 2)
        index = n - 2;
    return index;
}

template <typename T> int AnimationCurveTpl<T>::NearestKeyIndex(float t) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return -1;
    const int lo = (int)LowerBoundByTime(m_Curve, t);
    if (lo >= n)
        return n - 1;
    if (lo == 0)
        return 0;
    const float after = std::fabs(m_Curve[lo].time - t);
    const float before = std::fabs(t - m_Curve[lo - 1].time);
    // A tie goes to the earlier key: halfway between keys 0 and 1 the answer is 0.
    return before <= after ? lo - 1 : lo;
}

// Builds a key at time t that lies on the segment from k0 to k1, so the segment can be split
// there. k1 must be later than k0, because u is divided by their distance. Beyond a small
// tolerance outside the segment, the nearer key's value is used with flat slopes.
template <typename T>
typename AnimationCurveTpl<T>::Key AnimationCurveTpl<T>::InterpolatedKey(const Key& k0, const Key& k1, float t)
{
    const float dt = k1.time - k0.time;
    const float u = (t - k0.time) / dt;
    Key out;
    out.time = t;
    if (u < -0.00001f || u > 1.00001f)
    {
        out.value = u < -0.00001f ? k0.value : k1.value;
        out.inSlope = out.outSlope = Zero<T>();
        return out;
    }
    const bool quaternionStepped = std::is_same_v<T, Quaternionf> && AnyStepped(k0.outSlope, k1.inSlope);
    const float u2 = u * u;
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        const float y0 = Components<T>::Get(k0.value, i), y1 = Components<T>::Get(k1.value, i);
        const float m0 = Components<T>::Get(k0.outSlope, i), m1 = Components<T>::Get(k1.inSlope, i);
        float value, slope;
        if (m0 == kCurveInfinity || m1 == kCurveInfinity)
        {
            value = y0;
            // Keeping the marker on both sides leaves both halves of a split stepped segment
            // stepped.
            slope = kCurveInfinity;
        }
        else
        {
            value = quaternionStepped ? y0 : HermiteValue(u, y0, y1, dt * m0, dt * m1);
            // Extremely short segments get a fixed steep slope instead of a division by a tiny dt.
            if (dt <= 1.7453293e-7f)
                slope = 5729578.0f;
            else
                slope = (y0 * (6.0f * u2 - 6.0f * u) + dt * m0 * (3.0f * u2 - 4.0f * u + 1.0f) +
                         dt * m1 * (3.0f * u2 - 2.0f * u) + y1 * (6.0f * u - 6.0f * u2)) /
                        dt;
        }
        Components<T>::At(out.value, i) = value;
        Components<T>::At(out.inSlope, i) = slope;
        Components<T>::At(out.outSlope, i) = slope;
    }
    return out;
}

// Copies the part between begin and end into destination, shifted so that begin becomes time 0.
// Where no key lies within 0.001 of a cut, an interpolated one is made. Cutting keys at 0, 1, 2
// and 3 to 0.5..2.5 gives times 0, 0.5, 1.5 and 2. A false result from the early checks leaves
// destination untouched; its wrap modes are not changed in any case.
template <typename T> bool AnimationCurveTpl<T>::CutRange(AnimationCurveTpl& destination, float begin, float end) const
{
    if (!HasFiniteEnds())
        return false;
    const float first = m_Curve.front().time, last = m_Curve.back().time;
    const float a = std::fmin(std::fmax(begin, first), last);
    const float b = std::fmin(std::fmax(end, first), last);
    // An empty or reversed range would produce unsorted keys.
    if (std::fabs(a - b) <= 0.001f || b < a)
        return false;
    int fa = NearestKeyIndex(a);
    int fb = NearestKeyIndex(b);

    KeyArray temp(kMemAnimation);
    temp.reserve(fb - fa + 3 > 3 ? (size_t)(fb - fa + 3) : 3);

    auto interpolatedAt = [this](float time)
    {
        int seg = FindInteriorSegment(time);
        if (seg < 0)
            seg = 0;
        const int next = seg + 1 < GetKeyCount() ? seg + 1 : seg;
        return InterpolatedKey(m_Curve[seg], m_Curve[next], time);
    };

    if (std::fabs(a - m_Curve[fa].time) <= 0.001f)
    {
        temp.push_back(m_Curve[fa]);
        ++fa;
    }
    else
    {
        temp.push_back(interpolatedAt(a));
        // From here fa is the first key after the start cut; the nearest key may lie before the
        // cut and must then be skipped.
        if (a > m_Curve[fa].time)
            ++fa;
    }

    if (std::fabs(b - m_Curve[fb].time) <= 0.001f)
    {
        temp.push_back(m_Curve[fb]);
    }
    else
    {
        temp.push_back(interpolatedAt(b));
        // fb is an exclusive end for the copy below, so a nearest key that lies before the end cut
        // has to be included by moving one further.
        if (b > m_Curve[fb].time)
            ++fb;
    }

    // The two boundary keys are already in temp, so the inner keys go between them to keep the
    // time order.
    if (fa < fb)
        temp.insert(temp.begin() + 1, m_Curve.data() + fa, m_Curve.data() + fb);

    // Subtracts begin and not the clamped a: if the cut starts 1 before the first key, that key
    // lands at time 1 and the gap is preserved.
    for (Key& k : temp)
        k.time -= begin;
    destination.Assign(temp.begin(), temp.end());
    destination.InitCache();
    return destination.HasFiniteEnds();
}

template <typename T> void AnimationCurveTpl<T>::CloseLoop(float endTime)
{
    if (!HasFiniteEnds())
        return;
    Key key;
    key.time = endTime;
    key.value = m_Curve.front().value;
    key.inSlope = key.outSlope = m_Curve.front().outSlope;
    // The key goes in before the smoothing, since it changes the key count and the neighbours used
    // there. If a key already sits at endTime, AddKey refuses the new one and the existing key
    // stays.
    AddKey(key);
    SmoothKeyTangent(0, 0.0f);
    SmoothKeyTangent(GetKeyCount() - 1, 0.0f);
}

template <typename T> void AnimationCurveTpl<T>::SmoothKeyTangent(int i, float bias)
{
    const int n = GetKeyCount();
    if (n < 2 || i < 0 || i >= n)
        return;
    // Neighbours taken cyclically, the last key standing for the first.
    const int p = i == 0 ? n - 2 : i - 1;
    const int q = i == n - 1 ? 1 : i + 1;
    Key& k = m_Curve[i];
    const Key& kp = m_Curve[p];
    const Key& kq = m_Curve[q];
    const float dtp = k.time - kp.time;
    const float dtq = kq.time - k.time;
    T slope;
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        const float v = Components<T>::Get(k.value, c);
        const float s1 = std::fabs(dtp) > 0.00001f ? (v - Components<T>::Get(kp.value, c)) / dtp : 0.0f;
        const float s2 = std::fabs(dtq) > 0.00001f ? (Components<T>::Get(kq.value, c) - v) / dtq : 0.0f;
        // bias weighs the slopes of the two sides: 0 averages them, 1 takes just the previous side
        // and -1 just the next. For an inner key with side slopes 1 and 3, bias 0 gives 2.
        Components<T>::At(slope, c) = (bias + 1.0f) * 0.5f * s1 + (1.0f - bias) * 0.5f * s2;
    }
    // Both sides get the same slope, which also replaces a stepped marker on this key.
    k.inSlope = slope;
    k.outSlope = slope;
    InitCache();
}

template <typename T> void AnimationCurveTpl<T>::AlignLastQuaternion() requires std::is_same_v<T, Quaternionf>
{
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        const int n = GetKeyCount();
        if (n < 2)
            return;
        Quaternionf& last = m_Curve[n - 1].value;
        // q and -q are the same rotation, but components are interpolated separately, so a
        // negative dot product would take the long way round. Flipping the last key avoids that;
        // its tangent is then recomputed for the new sign, which also resets the caches.
        if (Dot(m_Curve[n - 2].value, last) < 0.0f)
            last = -last;
        SmoothKeyTangent(n - 1, 0.0f);
    }
}

// Slopes are value per time, so they shrink as times grow: with factor 2, a key at 3 with slope 4
// moves to 6 with slope 2. The factor must be positive, as zero would divide by zero and a
// negative one would reverse the key order.
template <typename T> void AnimationCurveTpl<T>::ScaleTimes(float factor) requires std::is_same_v<T, float>
{
    if constexpr (std::is_same_v<T, float>)
    {
        for (Key& k : m_Curve)
        {
            k.time *= factor;
            k.inSlope /= factor;
            k.outSlope /= factor;
        }
        InitCache();
    }
}

template <typename T> void AnimationCurveTpl<T>::MakeSegmentsLinear() requires std::is_same_v<T, float>
{
    if constexpr (std::is_same_v<T, float>)
    {
        const int n = GetKeyCount();
        for (int i = 0; i + 1 < n; ++i)
        {
            Key& a = m_Curve[i];
            Key& b = m_Curve[i + 1];
            // With both slopes equal to the chord, the cubic and square coefficients cancel out
            // and a straight line remains. The first key's inSlope and the last key's outSlope are
            // not touched. Neighbouring keys need distinct times.
            const float slope = (b.value - a.value) / (b.time - a.time);
            a.outSlope = slope;
            b.inSlope = slope;
        }
    }
}

// The template bodies live in this source file, so each value type must be instantiated here to
// match the extern declarations in the header. A new value type also needs its own Components
// specialisation.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template struct CurveSegmentCache<float>;
template struct CurveSegmentCache<Vector3f>;
template struct CurveSegmentCache<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
