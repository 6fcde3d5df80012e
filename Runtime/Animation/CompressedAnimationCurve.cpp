#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "Runtime/Core/Containers/DynamicArray.h"

#include <algorithm>
#include <cmath>

namespace
{
// Whole hundredths of a second from the origin, in 32-bit floats as stored curves always were.
uint32_t TimeCount(float time, float origin)
{
    const float hundredths = (time - origin) * 100.0f;
    if (!(hundredths > 0.0f))
        return 0;
    if (hundredths >= 4294967040.0f)
        return 0xFFFFFF00u;
    return static_cast<uint32_t>(hundredths);
}

bool SameSlope(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

void CompressedAnimationCurve::FromRotationCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuat& curve = source.curve;
    const size_t n = curve.m_Curve.size();

    // Times before zero cannot be stored: the curve is shifted to start at its earliest key.
    float origin = 0.0f;
    for (size_t i = 0; i < n; ++i)
        origin = std::min(origin, curve.m_Curve[i].time);
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(n);
    uint32_t previous = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t count = TimeCount(curve.m_Curve[i].time, origin);
        deltas[i] = count - previous;
        previous = count;
    }
    m_Times.PackInts(deltas.data(), n);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(n);
    bool outSlopesDiffer = false;
    for (size_t i = 0; i < n; ++i)
    {
        values[i] = curve.m_Curve[i].value;
        outSlopesDiffer = outSlopesDiffer || !SameSlope(curve.m_Curve[i].inSlope, curve.m_Curve[i].outSlope);
    }
    m_Values.PackQuats(values.data(), n);

    // Out-slopes are stored only when some differ from their in-slopes.
    const size_t slopeKeys = outSlopesDiffer ? 2 * n : n;
    dynamic_array<Quaternionf> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(slopeKeys);
    for (size_t i = 0; i < n; ++i)
    {
        slopes[i] = curve.m_Curve[i].inSlope;
        if (outSlopesDiffer)
            slopes[n + i] = curve.m_Curve[i].outSlope;
    }
    m_Slopes.PackFloats(reinterpret_cast<const float*>(slopes.data()), 4, sizeof(Quaternionf),
                        static_cast<int>(slopeKeys), kSlopeBitSize, false);

    m_PreInfinity = curve.m_PreInfinity;
    m_PostInfinity = curve.m_PostInfinity;
    m_Path = source.path;
}

bool CompressedAnimationCurve::ToRotationCurve(QuaternionCurve& destination) const
{
    AnimationCurveQuat& curve = destination.curve;
    destination.path = m_Path;
    curve.m_PreInfinity = m_PreInfinity;
    curve.m_PostInfinity = m_PostInfinity;
    curve.m_Curve.clear();
    curve.InitCache();

    // Keys are the time items; values and slopes must agree with them before anything is decoded.
    const uint64_t n = m_Times.m_NumItems;
    const bool consistent = n <= 0x0FFFFFFF && m_Times.IsValid() && m_Values.IsValid() && m_Slopes.IsValid() &&
                            m_Values.m_NumItems == n && (m_Slopes.m_NumItems == 4 * n || m_Slopes.m_NumItems == 8 * n);
    if (!consistent)
        return false;

    dynamic_array<uint32_t> times(kMemTempAlloc);
    times.resize_uninitialized(static_cast<size_t>(n));
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(static_cast<size_t>(n));
    if (!m_Times.UnpackInts(times.data()) || !m_Values.UnpackQuats(values.data()))
        return false;

    using Key = KeyframeTpl<Quaternionf>;
    curve.m_Curve.resize_uninitialized(static_cast<size_t>(n), true);
    // Slopes go straight into the keys: four floats per key, in-slopes first.
    const int keys = static_cast<int>(n);
    const bool hasOutSlopes = m_Slopes.m_NumItems == 8 * n;
    Key* first = curve.m_Curve.data();
    if (keys > 0 && (!m_Slopes.UnpackFloats(&first->inSlope.x, 4, sizeof(Key), 0, keys) ||
                     !m_Slopes.UnpackFloats(&first->outSlope.x, 4, sizeof(Key), hasOutSlopes ? 4 * keys : 0, keys)))
    {
        curve.m_Curve.clear();
        return false;
    }
    // The counts wrap as they did when the differences were taken.
    uint32_t running = 0;
    for (size_t i = 0; i < n; ++i)
    {
        Key& key = curve.m_Curve[i];
        running += times[i];
        key.time = static_cast<float>(static_cast<double>(running) * 0.01);
        key.value = values[i];
    }
    curve.InitCache();
    return true;
}
