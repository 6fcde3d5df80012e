#pragma once
// Keyframed curves evaluated with cubic Hermite interpolation. Each curve keeps a cache of the
// last used segment as a cubic polynomial, so sequential sampling rarely searches the keys.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// A slope component of +infinity marks a stepped (constant) segment.
template <typename T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() = default;
    KeyframeTpl(float t, const T& v);
};

using Keyframe = KeyframeTpl<float>;

template <typename T> struct CurveSegmentCache
{
    int index;     // left key of the cached segment; also the search hint
    float time;    // segment start in evaluation time
    float timeEnd; // segment end (exclusive)
    T coeff[4];    // ((c0 * d + c1) * d + c2) * d + c3 with d = t - time

    CurveSegmentCache() { Invalidate(); }
    void Invalidate();
    // Inline: sampling a cached segment is the hot path of every animated value.
    T Evaluate(float t) const
    {
        const float d = t - time;
        if constexpr (std::is_same_v<T, float>)
            return ((coeff[0] * d + coeff[1]) * d + coeff[2]) * d + coeff[3];
        else
        {
            // Built from its components in one go: element stores then a whole-value load stalled
            // on store forwarding.
            const auto at = [&](size_t i)
            { return ((coeff[0][i] * d + coeff[1][i]) * d + coeff[2][i]) * d + coeff[3][i]; };
            if constexpr (sizeof(T) == 3 * sizeof(float))
                return T(at(0), at(1), at(2));
            else
                return T(at(0), at(1), at(2), at(3));
        }
    }
};

// Internal wrap modes.
enum CurveWrapMode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    kCurveWrapRepeatUncached = 3,
};

template <typename T> class AnimationCurveTpl
{
  public:
    using Key = KeyframeTpl<T>;
    using Cache = CurveSegmentCache<T>;
    using KeyArray = dynamic_array<Key>;

    AnimationCurveTpl();

    // --- keys ---
    int GetKeyCount() const { return (int)m_Curve.size(); }
    const Key& GetKey(int i) const { return m_Curve[i]; }
    // Changing keys through this reference leaves the caches as they are: call InitCache after.
    KeyArray& GetKeys() { return m_Curve; }
    const KeyArray& GetKeys() const { return m_Curve; }
    // Index of the inserted key, or -1 when a key with exactly that time exists.
    int AddKey(const Key& key);
    void EraseKeys(int first, int last);
    void RemoveNonFiniteKeys();
    void Assign(const Key* first, const Key* last);

    // --- wrap modes ---
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int mode)
    {
        m_PreInfinity = mode;
        InitCache();
    }
    void SetPostInfinityInternal(int mode)
    {
        m_PostInfinity = mode;
        InitCache();
    }
    // Take the scripting API's wrap-mode number.
    void SetPreWrapMode(int scriptingWrapMode);
    void SetPostWrapMode(int scriptingWrapMode);
    static int ConvertScriptingWrapMode(int scriptingWrapMode);
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    // --- evaluation ---
    void InitCache();
    // (first time, last time); (+inf, -inf) without keys.
    std::pair<float, float> GetTimeRange() const;
    float Evaluate(float t, Cache* cache = nullptr) const requires std::is_same_v<T, float>;
    float EvaluateUncached(float t) const requires std::is_same_v<T, float>;
    // Clamped at both ends whatever the wrap modes. A curve without keys gives zero.
    T EvaluateClamped(float t, Cache* cache = nullptr) const
    {
        Cache& c = cache ? *cache : m_ClampCache;
        if (c.time <= t && t < c.timeEnd)
            return c.Evaluate(t);
        return EvaluateClampedMiss(t, c);
    }
    float ApplyWrapModes(float t) const;
    std::pair<int, int> FindSegmentKeys(const Cache& cache, float t) const;
    void FillSegmentCache(Cache& cache, int left, int right, float timeOffset) const;

    // --- editing used by clip cutting and looping ---
    int FindInteriorSegment(float t) const;
    int NearestKeyIndex(float t) const;
    static Key InterpolatedKey(const Key& k0, const Key& k1, float t);
    bool CutRange(AnimationCurveTpl& destination, float begin, float end) const;
    void CloseLoop(float endTime);
    void SmoothKeyTangent(int index, float bias);
    void AlignLastQuaternion() requires std::is_same_v<T, Quaternionf>;
    void ScaleTimes(float factor) requires std::is_same_v<T, float>;
    void MakeSegmentsLinear() requires std::is_same_v<T, float>;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyArray m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
    int m_RotationOrder;

  private:
    bool HasFiniteEnds() const;
    // EvaluateClamped outside the cached segment: finds and caches the segment around t.
    T EvaluateClampedMiss(float t, Cache& c) const;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template struct CurveSegmentCache<float>;
extern template struct CurveSegmentCache<Vector3f>;
extern template struct CurveSegmentCache<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
