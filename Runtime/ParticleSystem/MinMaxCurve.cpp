// In this file: two-segment polynomial curves; piecewise polynomial curves; MinMaxCurve; kernel pairs; cubic roots;
// load repairs.

#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Hermite coefficients of the key pair (left, left + 1), as the curve's own segment cache has them.
void PairCoefficients(const AnimationCurve& curve, int left, float out[4])
{
    AnimationCurve::Cache cache;
    // The coefficients come highest power first, and their variable is the time since the left
    // key, so x runs from 0 to the span between the two keys.
    curve.FillSegmentCache(cache, left, left + 1, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

void SetConstant(float out[4], float value)
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = value;
}

void ScaleCoefficients(float c[4], float sa, float sb, float sc, float sd)
{
    // The factors follow the coefficient order, from the cubic term down to the constant, so
    // integrating a segment means passing the reciprocal divisors in that order.
    c[0] *= sa;
    c[1] *= sb;
    c[2] *= sc;
    c[3] *= sd;
}

// d + x (c + x (b + x a)) of a scaled segment.
float Nested(const float c[4], float x)
{
    // On coefficients scaled by Integrate this is the integral divided by x, and on those scaled
    // by DoubleIntegrate it is the double integral divided by x squared. Callers multiply the
    // missing power back.
    return c[3] + x * (c[2] + x * (c[1] + x * c[0]));
}

// The plain cubic at x.
float Cubic(const float c[4], float x)
{
    return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
}

// Expects unscaled coefficients, because it does the divisions by 4, 3 and 2 itself. It therefore
// has to run before ScaleCoefficients touches the same segment.
float IntegralOfPlain(const float c[4], float length)
{
    const float L = length;
    return L * (c[3] + L * (c[2] / 2.0f + L * (c[1] / 3.0f + L * c[0] / 4.0f)));
}

struct Range
{
    // The inverted infinities mark an empty range: the first Widen sets both ends, and low > high
    // afterwards means that nothing was added.
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    void Widen(float v)
    {
        // fmin and fmax return the other operand when one is NaN, so a NaN sample leaves the range
        // as it was.
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
};

void FindCurveValueRange(Range& range, const AnimationCurve& curve)
{
    // A curve without keys leaves the range untouched, which FindValueRange recognises by low >
    // high.
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    range.Widen(curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        float c[4];
        PairCoefficients(curve, i, c);
        const float span = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        // The derivative of the segment is a3 x^2 + b2 x + c[2]. Its zeros are the only places
        // inside the segment where the value can turn, so testing them and the key times is
        // enough.
        const float a3 = 3.0f * c[0], b2 = 2.0f * c[1];
        float roots[2];
        int count = 0;
        // A nearly zero a3 would be a divisor below, so the derivative is then treated as linear.
        // If b2 is tiny as well the slope is almost constant and the segment ends suffice.
        if (std::fabs(a3) < 1e-5f)
        {
            if (std::fabs(b2) > 1e-5f)
                roots[count++] = -c[2] / b2;
        }
        else
        {
            const float D = b2 * b2 - 4.0f * a3 * c[2];
            if (D >= 0.0f)
            {
                roots[count++] = (std::sqrt(D) - b2) / (2.0f * a3);
                roots[count++] = (-std::sqrt(D) - b2) / (2.0f * a3);
            }
        }
        // Roots are in segment time, and those outside [0, span) belong to the cubic's extension
        // beyond its keys. The end of the span is added separately.
        for (int k = 0; k < count; ++k)
            if (roots[k] >= 0.0f && roots[k] < span)
                range.Widen(Cubic(c, roots[k]));
        range.Widen(Cubic(c, span));
    }
}

std::pair<float, float> Combine(std::pair<float, float> a, std::pair<float, float> b)
{
    return {std::fmin(a.first, b.first), std::fmax(a.second, b.second)};
}

// Extremes of the integral of one two-segment form (given plain and integrated) over [0, 1].
std::pair<float, float> TwoSegmentIntegralRange(const TwoSegmentPolynomialCurve& plain,
                                                const TwoSegmentPolynomialCurve& integrated)
{
    Range r;
    r.Widen(0.0f);
    const float starts[2] = {0.0f, plain.splitTime};
    const float ends[2] = {plain.splitTime, 1.0f};
    for (int k = 0; k < 2; ++k)
    {
        // The integral can only turn where the plain value crosses zero, so the roots come from
        // the plain form and the values from the integrated one. For the value 1 - 2t the root 0.5
        // gives 0.25 and the end gives 0, so the range is [0, 0.25].
        const float* c = plain.segment[k];
        float roots[3];
        const int n = SolveCubicRoots(c[0], c[1], c[2], c[3], roots);
        for (int i = 0; i < n; ++i)
        {
            const float t = starts[k] + roots[i];
            // The root was found in segment time and has been shifted to curve time. The
            // comparison drops roots outside this segment and also a NaN root.
            if (starts[k] <= t && t < ends[k])
                r.Widen(integrated.IntegralAt(t));
        }
        r.Widen(integrated.IntegralAt(ends[k]));
    }
    return {r.low, r.high};
}

std::pair<float, float> PiecewiseIntegralRange(const PiecewisePolynomialCurve& plain,
                                               const PiecewisePolynomialCurve& integrated)
{
    Range r;
    r.Widen(0.0f);
    for (int k = 0; k < plain.segmentCount; ++k)
    {
        const float start = plain.SegmentStart(k);
        // The last segment ends at 1.01, so it is cut back to 1 to keep the range to the
        // normalised time.
        const float end = std::fmin(plain.segmentEndTimes[k], 1.0f);
        const float* c = plain.coefficients[k];
        float roots[3];
        const int n = SolveCubicRoots(c[0], c[1], c[2], c[3], roots);
        for (int i = 0; i < n; ++i)
        {
            const float t = start + roots[i];
            // The integral is evaluated with the same time in all four lanes, and lane 0 is read.
            if (start <= t && t < end)
                r.Widen(integrated.EvaluateIntegral4(float4(t)).Lane(0));
        }
        r.Widen(integrated.EvaluateIntegral4(float4(end)).Lane(0));
    }
    return {r.low, r.high};
}

template <typename Sample> std::pair<float, float> SampledRange(Sample sample)
{
    Range r;
    r.Widen(0.0f);
    for (int g = 0; g < 5; ++g)
    {
        // Five groups of four lanes cover the times 0.05, 0.10 and so on up to 1.00. The result is
        // the range of these twenty samples together with 0, the value at time 0.
        const float4 t(0.05f * (float)(4 * g + 1), 0.05f * (float)(4 * g + 2), 0.05f * (float)(4 * g + 3),
                       0.05f * (float)(4 * g + 4));
        const float4 v = sample(t);
        for (int i = 0; i < 4; ++i)
            r.Widen(v.Lane(i));
    }
    return {r.low, r.high};
}

std::pair<float, float> ConstantRange(float value)
{
    // Puts 0 at one end of the range, since the integral of a constant starts at 0 and moves
    // steadily to its final value: -3 gives (-3, 0) and 2 gives (0, 2).
    return value <= 0.0f ? std::pair<float, float>(value, 0.0f) : std::pair<float, float>(0.0f, value);
}

// The innermost open scope of this thread, or null. Being thread local, it lets objects load on
// several threads without mixing their repair counts.
thread_local ParticleLoadRepairs* t_OpenRepairs = nullptr;
} // namespace

// --- TwoSegmentPolynomialCurve ---

TwoSegmentPolynomialCurve::TwoSegmentPolynomialCurve() : segment{}, splitTime(1.0f), firstSegmentIntegral(0.0f) {}

bool TwoSegmentPolynomialCurve::Fits(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    // No key or one key means a constant, so the key's time does not matter.
    if (n <= 1)
        return true;
    // With two or three keys the outer ones must sit at 0 and 1 within 1e-4, because the form has
    // no room for the flat stretches before a late first key or after an early last one.
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 1e-4f;
}

bool TwoSegmentPolynomialCurve::Build(const AnimationCurve& curve, float scalar)
{
    if (!Fits(curve))
        return false;
    // Zero coefficients are already the final form for a curve without keys, which evaluates to 0.
    memset(segment, 0, sizeof segment);
    splitTime = 1.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        // Both segments get the same constant, so the result does not depend on which side of the
        // split a time falls.
        segment[0][3] = segment[1][3] = curve.GetKey(0).value * scalar;
        return true;
    }
    PairCoefficients(curve, 0, segment[0]);
    if (n == 3)
    {
        PairCoefficients(curve, 1, segment[1]);
        // The middle key is where segment 1 starts its local time. With keys at 0, 0.3 and 1, the
        // time 0.5 reads segment 1 at x = 0.2.
        splitTime = curve.GetKey(1).time;
    }
    else
    {
        // With two keys the split stays at 1, so segment 0 alone covers the times from 0 to 1.
        memcpy(segment[1], segment[0], sizeof segment[0]);
    }
    // The scalar is baked into the coefficients and Evaluate4 does not apply it again, so a later
    // change of the scalar needs a new Build.
    for (auto& s : segment)
        for (float& c : s)
            c *= scalar;
    return true;
}

void TwoSegmentPolynomialCurve::Integrate()
{
    // Dividing by 4, 3, 2 and 1 turns each cubic into its integral with one factor x taken out,
    // which IntegralAt puts back. A second call would divide again, so this runs once on a plain
    // copy.
    for (auto& s : segment)
        ScaleCoefficients(s, 1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f);
}

void TwoSegmentPolynomialCurve::DoubleIntegrate()
{
    // This needs the plain coefficients, so it must come before the scaling loop. DoubleIntegralAt
    // uses it as the single integral already reached at the split.
    firstSegmentIntegral = IntegralOfPlain(segment[0], splitTime);
    for (auto& s : segment)
        ScaleCoefficients(s, 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f);
}

float TwoSegmentPolynomialCurve::IntegralAt(float t) const
{
    // A is the time spent in segment 0 and B the time spent in segment 1. Before the split B is 0
    // and the second term vanishes; after it A stays at the split and contributes the whole first
    // segment.
    const float A = std::fmin(t, splitTime);
    const float B = std::fmax(t - splitTime, 0.0f);
    return A * Nested(segment[0], A) + B * Nested(segment[1], B);
}

float TwoSegmentPolynomialCurve::DoubleIntegralAt(float t) const
{
    const float A = std::fmin(t, splitTime);
    const float B = std::fmax(t - splitTime, 0.0f);
    // Past the split the first integral keeps accumulating for the time B, hence the extra term.
    // For the constant 2 split at 0.5, at t = 1 the terms are 0.5 * 1, 0.25 * 1 and 0.25 * 1,
    // which add up to 1, the same as 2 * t^2 / 2.
    return B * firstSegmentIntegral + A * A * Nested(segment[0], A) + B * B * Nested(segment[1], B);
}

// --- PiecewisePolynomialCurve ---

bool PiecewisePolynomialCurve::Fits(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Each key pair takes one segment, and a first key away from 0 or a last key away from 1 adds
    // a flat one. Nine keys from 0 to 1 need 8 and fit; eight keys from 0.1 to 0.9 need 7 + 2 = 9
    // and do not.
    const int segments = (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return segments <= kMaxSegments;
}

bool PiecewisePolynomialCurve::Build(const AnimationCurve& curve, float scalar)
{
    if (!Fits(curve))
        return false;
    memset(this, 0, sizeof *this);
    segmentCount = 1;
    segmentEndTimes[0] = 1.01f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        SetConstant(coefficients[0], 1.0f);
    else if (n == 1)
        SetConstant(coefficients[0], curve.GetKey(0).value);
    else
    {
        // s counts the segments written so far. Keys at 0.2 and 0.6 give a constant up to 0.2, a
        // cubic up to 0.6 and a constant to the end, so segmentCount becomes 3. Fits has already
        // ensured that s stays within the arrays.
        int s = 0;
        if (curve.GetKey(0).time != 0.0f)
        {
            SetConstant(coefficients[s], curve.GetKey(0).value);
            segmentEndTimes[s++] = curve.GetKey(0).time;
        }
        for (int i = 0; i + 1 < n; ++i)
        {
            PairCoefficients(curve, i, coefficients[s]);
            segmentEndTimes[s++] = curve.GetKey(i + 1).time;
        }
        if (curve.GetKey(n - 1).time != 1.0f)
        {
            SetConstant(coefficients[s], curve.GetKey(n - 1).value);
            segmentEndTimes[s++] = 1.0f;
        }
        segmentCount = s;
    }
    // The last end lies a little past 1, so a time that rounding pushed just above 1 still counts
    // as inside a segment in WalkSegments.
    segmentEndTimes[segmentCount - 1] = 1.01f;
    for (int i = 0; i < segmentCount; ++i)
        for (float& c : coefficients[i])
            c *= scalar;
    return true;
}

float PiecewisePolynomialCurve::Evaluate(float t) const
{
    int j = 0;
    // A time equal to a segment's end stays in that segment, and stopping at the last index means
    // later times extend the last cubic.
    while (j < segmentCount - 1 && segmentEndTimes[j] < t)
        ++j;
    return Cubic(coefficients[j], t - SegmentStart(j));
}

void PiecewisePolynomialCurve::FillIntegralCache()
{
    // Running sum of the whole integrals of the earlier segments. IntegralOfPlain reads unscaled
    // coefficients, so both integrate methods call this before they scale.
    integralAtSegmentStart[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
        integralAtSegmentStart[i + 1] =
            integralAtSegmentStart[i] + IntegralOfPlain(coefficients[i], segmentEndTimes[i] - SegmentStart(i));
}

void PiecewisePolynomialCurve::Integrate()
{
    FillIntegralCache();
    for (int i = 0; i < segmentCount; ++i)
        ScaleCoefficients(coefficients[i], 1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f);
}

void PiecewisePolynomialCurve::DoubleIntegrate()
{
    FillIntegralCache();
    for (int i = 0; i < segmentCount; ++i)
        ScaleCoefficients(coefficients[i], 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f);
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        const float L = std::fmax(segmentEndTimes[i] - SegmentStart(i), 0.0f);
        doubleIntegralAtSegmentStart[i] = sum;
        // Crossing a segment of length L adds the single integral at its start times L, plus the
        // segment's own double integral. The coefficients are already scaled here, so L * L *
        // Nested gives that second part.
        sum += integralAtSegmentStart[i] * L + L * L * Nested(coefficients[i], L);
    }
}

namespace
{
// The segment walk shared by both integrals: a lane takes the first segment whose end is not
// below its time, or the last; when no lane lies inside any segment every lane answers 1.
template <typename Value> float4 WalkSegments(const PiecewisePolynomialCurve& p, float4 times, Value value)
{
    // The lanes are handled one by one because each may fall into a different segment.
    float t[4];
    times.Store(t);
    bool any = false;
    for (int lane = 0; lane < 4 && !any; ++lane)
        for (int s = 0; s < p.segmentCount && !any; ++s)
            any = t[lane] <= p.segmentEndTimes[s];
    if (!any)
        return float4(1.0f);
    float out[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        int j = 0;
        while (j < p.segmentCount - 1 && p.segmentEndTimes[j] < t[lane])
            ++j;
        out[lane] = value(j, t[lane] - p.SegmentStart(j));
    }
    return float4::Load(out);
}
} // namespace

float4 PiecewisePolynomialCurve::EvaluateIntegral4(float4 times) const
{
    return WalkSegments(*this, times,
                        [this](int j, float x) { return integralAtSegmentStart[j] + x * Nested(coefficients[j], x); });
}

float4 PiecewisePolynomialCurve::EvaluateDoubleIntegral4(float4 times) const
{
    return WalkSegments(*this, times,
                        [this](int j, float x) {
                            // The three terms are the double integral up to the segment, the
                            // single integral at its start carried on for the time x, and the
                            // double integral inside the segment.
                            return doubleIntegralAtSegmentStart[j] + x * integralAtSegmentStart[j] +
                                   x * x * Nested(coefficients[j], x);
                        });
}

// --- MinMaxCurve ---

MinMaxCurve::MinMaxCurve()
    : minMaxState(0), flags(0), minScalar(0.0f), scalar(0.0f), minCurve(nullptr), maxCurve(nullptr)
{
    Reset(MinMaxCurveMode::Constant, 1.0f);
}

MinMaxCurve::MinMaxCurve(const MinMaxCurve& other)
    : minMaxState(other.minMaxState), flags(other.flags), minScalar(other.minScalar), scalar(other.scalar),
      minCurve(nullptr), maxCurve(nullptr)
{
    // Each MinMaxCurve owns its records, so a copy gets its own. The copied record brings its
    // two-segment form along, which keeps the copied ready flag true.
    if (other.minCurve != nullptr)
        minCurve = TARVO_NEW(CurveWithPolynomial, kMemParticles)(*other.minCurve);
    if (other.maxCurve != nullptr)
        maxCurve = TARVO_NEW(CurveWithPolynomial, kMemParticles)(*other.maxCurve);
}

MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this == &other)
        return *this;
    // The copy is made before this object changes. After the swaps the temporary holds the old
    // records and frees them when it goes out of scope.
    MinMaxCurve copy(other);
    std::swap(minMaxState, copy.minMaxState);
    std::swap(flags, copy.flags);
    std::swap(minScalar, copy.minScalar);
    std::swap(scalar, copy.scalar);
    std::swap(minCurve, copy.minCurve);
    std::swap(maxCurve, copy.maxCurve);
    return *this;
}

MinMaxCurve::~MinMaxCurve()
{
    FreeCurves();
}

void MinMaxCurve::FreeCurves()
{
    if (minCurve != nullptr)
        TARVO_DELETE(minCurve, kMemParticles);
    if (maxCurve != nullptr)
        TARVO_DELETE(maxCurve, kMemParticles);
    // Clearing the pointers keeps a later Ensure call from returning a freed record.
    minCurve = maxCurve = nullptr;
}

CurveWithPolynomial* MinMaxCurve::CreateCurve()
{
    CurveWithPolynomial* record = TARVO_NEW(CurveWithPolynomial, kMemParticles)();
    record->curve.SetPreInfinityInternal(kCurveWrapClamp);
    record->curve.SetPostInfinityInternal(kCurveWrapClamp);
    record->curve.SetRotationOrder(4);
    return record;
}

void MinMaxCurve::MakeFlat(AnimationCurve& curve, float scalarOfCurve)
{
    // Evaluation multiplies the keys by the scalar, so a key value of 1 reproduces it: with scalar
    // 5 the flat curve reads 1 * 5. A scalar within 1e-6 of zero stores its own tiny magnitude
    // instead.
    const float value = std::fabs(scalarOfCurve) > 1e-6f ? 1.0f : std::fabs(scalarOfCurve);
    Keyframe keys[2];
    keys[0].time = 0.0f;
    keys[1].time = 1.0f;
    for (Keyframe& k : keys)
    {
        k.value = value;
        k.inSlope = k.outSlope = 0.0f;
    }
    curve.Assign(keys, keys + 2);
}

AnimationCurve& MinMaxCurve::EnsureMaxCurve()
{
    if (maxCurve == nullptr)
    {
        // The new record's two-segment form is not built here, so a caller that goes on to
        // evaluate must finish with Rebuild.
        maxCurve = CreateCurve();
        SetMaxCurveFlat();
    }
    return maxCurve->curve;
}

AnimationCurve& MinMaxCurve::EnsureMinCurve()
{
    if (minCurve == nullptr)
    {
        minCurve = CreateCurve();
        SetMinCurveFlat();
    }
    return minCurve->curve;
}

void MinMaxCurve::SetMaxCurveFlat()
{
    if (maxCurve != nullptr)
        MakeFlat(maxCurve->curve, scalar);
}

void MinMaxCurve::SetMinCurveFlat()
{
    if (minCurve != nullptr)
        MakeFlat(minCurve->curve, minScalar);
}

bool MinMaxCurve::SetMode(uint16_t mode)
{
    // The mode is an unsigned number, so the upper bound is the only check needed to keep it
    // within the four known values.
    const bool valid = mode <= static_cast<uint16_t>(MinMaxCurveMode::RandomBetweenConstants);
    minMaxState = valid ? mode : static_cast<uint16_t>(MinMaxCurveMode::Constant);
    return !valid;
}

void MinMaxCurve::Reset(MinMaxCurveMode mode, float value)
{
    SetMode(static_cast<uint16_t>(mode));
    SetPolynomialReady(false);
    minScalar = scalar = value;
    // Records that already exist are flattened to the new value; missing ones are not created, so
    // constant modes allocate nothing.
    SetMinCurveFlat();
    SetMaxCurveFlat();
    if (GetMode() == MinMaxCurveMode::Curve || GetMode() == MinMaxCurveMode::RandomBetweenCurves)
    {
        Keyframe ramp[2];
        // Equal values and slopes at both ends, rising from 0 to 1 with slope 1, make the Hermite
        // segment a straight line. The outer slopes of 0 lie outside the keys.
        ramp[0].time = 0.0f;
        ramp[0].value = 0.0f;
        ramp[0].inSlope = 0.0f;
        ramp[0].outSlope = 1.0f;
        ramp[1].time = 1.0f;
        ramp[1].value = 1.0f;
        ramp[1].inSlope = 1.0f;
        ramp[1].outSlope = 0.0f;
        EnsureMaxCurve().Assign(ramp, ramp + 2);
        if (GetMode() == MinMaxCurveMode::RandomBetweenCurves)
            EnsureMinCurve().Assign(ramp, ramp + 2);
    }
    // This comes last because it bakes both the scalar and the final keys into the two-segment
    // forms and sets the ready flag from the result.
    Rebuild();
}

bool MinMaxCurve::BuildPolynomialCurves()
{
    const MinMaxCurveMode mode = GetMode();
    if (mode == MinMaxCurveMode::Constant || mode == MinMaxCurveMode::RandomBetweenConstants)
        return false;
    EnsureMaxCurve();
    const bool maxBuilt = maxCurve->polynomial.Build(maxCurve->curve, scalar);
    if (mode != MinMaxCurveMode::RandomBetweenCurves)
        return maxBuilt;
    // The min record is created before the early return, so both records exist in this mode even
    // if the max curve does not fit. One flag covers both forms, so a failure of either sends
    // evaluation to the key lists.
    EnsureMinCurve();
    if (!maxBuilt)
        return false;
    return minCurve->polynomial.Build(minCurve->curve, scalar);
}

bool MinMaxCurve::FitsPiecewisePolynomials() const
{
    switch (GetMode())
    {
    case MinMaxCurveMode::Curve:
        // A record that does not exist has no keys to limit it, so it counts as fitting.
        return maxCurve == nullptr || PiecewisePolynomialCurve::Fits(maxCurve->curve);
    case MinMaxCurveMode::RandomBetweenCurves:
        return (maxCurve == nullptr || PiecewisePolynomialCurve::Fits(maxCurve->curve)) &&
               (minCurve == nullptr || PiecewisePolynomialCurve::Fits(minCurve->curve));
    default:
        return true;
    }
}

float4 MinMaxCurve::EvaluateCurves4(float4 t, float4 r) const
{
    float times[4], high[4], low[4];
    t.Store(times);
    // Records may be missing only after direct edits of the mode; they then read as 0.
    for (int i = 0; i < 4; ++i)
    {
        AnimationCurve::Cache cache;
        high[i] = maxCurve != nullptr ? maxCurve->curve.Evaluate(times[i], &cache) * scalar : 0.0f;
    }
    if (GetMode() != MinMaxCurveMode::RandomBetweenCurves)
        return float4::Load(high);
    for (int i = 0; i < 4; ++i)
    {
        AnimationCurve::Cache cache;
        // The min curve is scaled by scalar too, as in BuildPolynomialCurves; minScalar takes part
        // in evaluation only between two constants.
        low[i] = minCurve != nullptr ? minCurve->curve.Evaluate(times[i], &cache) * scalar : 0.0f;
    }
    return Lerp(float4::Load(low), float4::Load(high), r);
}

std::pair<float, float> MinMaxCurve::FindValueRange() const
{
    switch (GetMode())
    {
    case MinMaxCurveMode::RandomBetweenConstants:
        return {std::fmin(minScalar, scalar), std::fmax(minScalar, scalar)};
    case MinMaxCurveMode::Constant:
        return ConstantRange(scalar);
    default:
        break;
    }
    Range r;
    if (maxCurve != nullptr)
        FindCurveValueRange(r, maxCurve->curve);
    if (GetMode() == MinMaxCurveMode::RandomBetweenCurves && minCurve != nullptr)
        FindCurveValueRange(r, minCurve->curve);
    if (r.low > r.high)
        return {0.0f, 0.0f}; // no keys: the curves evaluate to 0
    // A negative scalar swaps the ends: a key range of [0, 1] with scalar -2 gives 0 and -2,
    // returned as (-2, 0).
    const float a = r.low * scalar, b = r.high * scalar;
    return {std::fmin(a, b), std::fmax(a, b)};
}

std::pair<float, float> MinMaxCurve::FindIntegralRange() const
{
    switch (GetMode())
    {
    case MinMaxCurveMode::RandomBetweenConstants:
        return {std::fmin(minScalar, scalar), std::fmax(minScalar, scalar)};
    case MinMaxCurveMode::Constant:
        return ConstantRange(scalar);
    default:
        break;
    }
    if (IsPolynomialReady())
    {
        MinMaxTwoSegmentPolynomials plain;
        plain.Load(*this);
        // Both forms are needed at once: the plain one locates the zeros and the integrated one
        // gives the values there. The stored polynomials stay plain because Load made copies.
        MinMaxTwoSegmentPolynomials integrated = plain;
        integrated.Integrate();
        return Combine(TwoSegmentIntegralRange(plain.max, integrated.max),
                       TwoSegmentIntegralRange(plain.min, integrated.min));
    }
    MinMaxPiecewisePolynomials plain;
    if (!plain.Build(*this))
    {
        // Too many segments to integrate: the integral over [0, t], t <= 1, stays within the
        // value range and 0.
        const std::pair<float, float> v = FindValueRange();
        return {std::fmin(v.first, 0.0f), std::fmax(v.second, 0.0f)};
    }
    MinMaxPiecewisePolynomials integrated = plain;
    integrated.Integrate();
    return Combine(PiecewiseIntegralRange(plain.max, integrated.max),
                   PiecewiseIntegralRange(plain.min, integrated.min));
}

std::pair<float, float> MinMaxCurve::FindDoubleIntegralRange() const
{
    switch (GetMode())
    {
    case MinMaxCurveMode::RandomBetweenConstants:
        return {minScalar / 2.0f, scalar / 2.0f};
    case MinMaxCurveMode::Constant:
        return ConstantRange(scalar / 2.0f);
    default:
        break;
    }
    if (IsPolynomialReady())
    {
        MinMaxTwoSegmentPolynomials p;
        p.Load(*this);
        p.DoubleIntegrate();
        // Adapts the one-time evaluation of the two-segment form to the four-lane sampling of
        // SampledRange. The inner lambda refers to the curve in p, which outlives the sampling.
        const auto sample = [](const TwoSegmentPolynomialCurve& c)
        {
            return [&c](float4 t)
            {
                return float4(c.DoubleIntegralAt(t.Lane(0)), c.DoubleIntegralAt(t.Lane(1)),
                              c.DoubleIntegralAt(t.Lane(2)), c.DoubleIntegralAt(t.Lane(3)));
            };
        };
        return Combine(SampledRange(sample(p.max)), SampledRange(sample(p.min)));
    }
    MinMaxPiecewisePolynomials p;
    if (!p.Build(*this))
    {
        const std::pair<float, float> v = FindValueRange();
        // A value bounded by v has a double integral of at most v * t^2 / 2, so half the value
        // range bounds it up to t = 1. Values in [-2, 6] give [-1, 3].
        return {std::fmin(v.first / 2.0f, 0.0f), std::fmax(v.second / 2.0f, 0.0f)};
    }
    p.DoubleIntegrate();
    return Combine(SampledRange([&p](float4 t) { return p.max.EvaluateDoubleIntegral4(t); }),
                   SampledRange([&p](float4 t) { return p.min.EvaluateDoubleIntegral4(t); }));
}

void MinMaxCurve::ReportRepairedMode(uint16_t storedMode)
{
    ParticleLoadRepairs::NoteCurveMode(storedMode);
}

// --- kernel pairs ---

void MinMaxTwoSegmentPolynomials::Load(const MinMaxCurve& curve)
{
    // Copies the stored form, which already contains the scalar. The copy can then be integrated
    // without affecting later evaluations of the curve.
    max = curve.maxCurve != nullptr ? curve.maxCurve->polynomial : TwoSegmentPolynomialCurve();
    min = curve.GetMode() == MinMaxCurveMode::RandomBetweenCurves && curve.minCurve != nullptr
              ? curve.minCurve->polynomial
              : max;
}

void MinMaxTwoSegmentPolynomials::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxTwoSegmentPolynomials::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

bool MinMaxPiecewisePolynomials::Build(const MinMaxCurve& curve)
{
    const AnimationCurve empty;
    // A failure of the max curve returns before min is written, so callers must not read the pair
    // after false.
    if (!max.Build(curve.maxCurve != nullptr ? curve.maxCurve->curve : empty, curve.scalar))
        return false;
    if (curve.GetMode() != MinMaxCurveMode::RandomBetweenCurves)
    {
        min = max;
        return true;
    }
    return min.Build(curve.minCurve != nullptr ? curve.minCurve->curve : empty, curve.scalar);
}

void MinMaxPiecewisePolynomials::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxPiecewisePolynomials::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

// --- cubic roots ---

namespace
{
// Roots far outside any curve's time span only need to stay out of it: never convert a double
// beyond the float range (undefined) or let it become infinite.
float RootToFloat(double x)
{
    // NaN is passed on explicitly, since the fmin and fmax below would otherwise replace it with
    // an ordinary number. The callers' range comparisons then reject it.
    if (x != x)
        return std::numeric_limits<float>::quiet_NaN();
    return (float)std::fmax(-1e30, std::fmin(1e30, x));
}

int SolveQuadratic(double a, double b, double c, double* roots)
{
    // Below this size a counts as zero and the equation as linear. If b is also tiny no root is
    // reported, even for an equation that holds everywhere; the integral is then flat, and the
    // range functions test the segment ends anyway.
    if (std::fabs(a) < 1e-5)
    {
        if (std::fabs(b) > 1e-5)
        {
            roots[0] = -c / b;
            return 1;
        }
        return 0;
    }
    const double D = b * b - 4.0 * a * c;
    if (D < 0.0)
        return 0;
    roots[0] = (std::sqrt(D) - b) / (2.0 * a);
    roots[1] = (-std::sqrt(D) - b) / (2.0 * a);
    return 2;
}
} // namespace

int SolveCubicRoots(float af, float bf, float cf, float df, float roots[3])
{
    const double a = af, b = bf, c = cf, d = df;
    double found[3];
    // The general solution divides by a, so an almost vanishing cubic term is dropped and at most
    // two roots are returned.
    if (std::fabs(a) < 1e-4)
    {
        const int n = SolveQuadratic(b, c, d, found);
        for (int i = 0; i < n; ++i)
            roots[i] = RootToFloat(found[i]);
        return n;
    }
    // Substituting t = y - f removes the quadratic term and leaves y^3 + 3 g y + 2 q = 0. The
    // lines below work in y and subtract f at the end.
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double h = g * g * g;
    const double q = d / (2.0 * a) + f * f * f - c * f / (2.0 * a);
    // The sign of D separates one real root from three, where repeated roots count separately. For
    // roots 1, 2 and 3 (coefficients 1, -6, 11, -6) f is -2, g is -1/3 and q is 0, so D is -1/27
    // and the cosine form applies.
    const double D = h + q * q;
    double first;
    if (D > 0.0)
    {
        const double u = std::cbrt(std::sqrt(D) - q);
        first = u - f - (u != 0.0 ? g / u : 0.0);
    }
    else
    {
        const double rho = std::sqrt(-h);
        // Rounding can push the ratio slightly outside [-1, 1], where acos would return NaN. A
        // zero rho means a triple root; the ratio is then irrelevant because m is 0 and every
        // candidate equals -f.
        const double ratio = rho > 0.0 ? std::fmax(-1.0, std::fmin(1.0, -q / rho)) : 1.0;
        const double theta = std::acos(ratio);
        const double cr = std::cbrt(rho);
        // With g negative, cr is sqrt(-g) and -g / cr is the same again, so m is 2 sqrt(-g), the
        // amplitude of the three cosine roots.
        const double m = cr - (cr != 0.0 ? g / cr : 0.0);
        const double kPi = 3.14159265358979323846;
        // The largest of the three is taken. In the example with roots 1, 2 and 3 m is about 1.155
        // and theta is a right angle, so the candidates are 3, 1 and 2 and the first root is 3.
        first = std::fmax(m * std::cos(theta / 3.0) - f, std::fmax(m * std::cos((theta + 2.0 * kPi) / 3.0) - f,
                                                                   m * std::cos((theta + 4.0 * kPi) / 3.0) - f));
    }
    const float r = RootToFloat(first);
    roots[0] = r;
    // Dividing the cubic by (t - r) leaves this quadratic, which holds the remaining roots. For
    // the example r = 3 gives 1, -3 and 2, whose roots are 2 and 1, so the output is 3, 2, 1: the
    // roots are not in ascending order.
    const double A = a, B = r * a + b, C = r * b + c + (double)r * r * a;
    const int n = SolveQuadratic(A, B, C, found);
    for (int i = 0; i < n; ++i)
        roots[1 + i] = RootToFloat(found[i]);
    return 1 + n;
}

// --- load repairs ---

ParticleLoadRepairs::ParticleLoadRepairs(int32_t instanceID)
    : m_Outer(t_OpenRepairs), m_InstanceID(instanceID), m_RepairedModes(0), m_FirstMode(0)
{
    // The previous scope was saved in m_Outer, which makes the open scopes a linked stack. They
    // must close in reverse order on the thread that opened them.
    t_OpenRepairs = this;
}

ParticleLoadRepairs::~ParticleLoadRepairs()
{
    // The outer scope is restored before the early returns, so a scope without repairs also leaves
    // the stack.
    t_OpenRepairs = m_Outer;
    if (m_RepairedModes == 0)
        return;
    if (m_Outer != nullptr)
    {
        m_Outer->m_RepairedModes += m_RepairedModes;
        // Equal counts after the addition mean the outer scope had none before, so the first mode
        // seen here is also its first. With 2 repairs here, an outer count of 0 becomes 2 and
        // takes the mode, while 1 becomes 3 and keeps its own.
        if (m_Outer->m_RepairedModes == m_RepairedModes)
            m_Outer->m_FirstMode = m_FirstMode;
        return;
    }
    WarningFormatObject(m_InstanceID, "Particle system curve mode %u out of range (%d curves), read as Constant",
                        (unsigned)m_FirstMode, m_RepairedModes);
}

void ParticleLoadRepairs::NoteCurveMode(uint16_t storedMode)
{
    ParticleLoadRepairs* open = t_OpenRepairs;
    if (open == nullptr)
    {
        WarningFormat("Particle system curve mode %u out of range, read as Constant", (unsigned)storedMode);
        return;
    }
    // Only the first stored mode is kept for the message; later ones just raise the count.
    if (open->m_RepairedModes++ == 0)
        open->m_FirstMode = storedMode;
}
