#pragma once
// The value of every particle setting that may vary: a constant, a curve over normalised time, a
// random value between two constants or between two curves. Curves of two or three keys from
// time 0 to 1 also keep a two-segment cubic form, so kernels evaluate four particles without a
// key search; the piecewise form (up to eight cubics) serves integration.
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Serialization/AnimationCurveTransfers.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <utility>

enum class MinMaxCurveMode : uint16_t
{
    Constant = 0,
    Curve = 1,
    RandomBetweenCurves = 2,
    RandomBetweenConstants = 3,
};

// segment[k] holds (a, b, c, d) of ((a x + b) x + c) x + d; segment 0 uses x = t, segment 1
// x = t - splitTime. After Integrate or DoubleIntegrate the record holds the scaled
// coefficients instead (those copies are made on the stack; the stored one stays plain).
struct TwoSegmentPolynomialCurve
{
    float segment[2][4];
    float splitTime;
    float firstSegmentIntegral;

    TwoSegmentPolynomialCurve();
    static bool Fits(const AnimationCurve& curve);
    // False, leaving the form as it was, when the curve does not fit.
    bool Build(const AnimationCurve& curve, float scalar);
    void Integrate();
    void DoubleIntegrate();
    float IntegralAt(float t) const;
    float DoubleIntegralAt(float t) const;

    float4 Evaluate4(float4 t) const
    {
        const float4 split(splitTime);
        const float4 second = CompareGreater(t, split);
        const float4 x = Select(t, t - split, second);
        const float4 a = Select(float4(segment[0][0]), float4(segment[1][0]), second);
        const float4 b = Select(float4(segment[0][1]), float4(segment[1][1]), second);
        const float4 c = Select(float4(segment[0][2]), float4(segment[1][2]), second);
        const float4 d = Select(float4(segment[0][3]), float4(segment[1][3]), second);
        return ((a * x + b) * x + c) * x + d;
    }
};

// Up to eight cubics in local time x = t - start(i); built on a kernel's stack, never stored.
struct PiecewisePolynomialCurve
{
    static constexpr int kMaxSegments = 8;
    float coefficients[kMaxSegments][4];
    float integralAtSegmentStart[kMaxSegments];
    float doubleIntegralAtSegmentStart[kMaxSegments];
    float segmentEndTimes[kMaxSegments];
    int segmentCount;

    static bool Fits(const AnimationCurve& curve);
    // False, building nothing, for a curve that needs more than eight segments.
    bool Build(const AnimationCurve& curve, float scalar);
    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEndTimes[i - 1]; }
    // The plain form at one time (segment lookup as in the integrals).
    float Evaluate(float t) const;
    void Integrate();
    void DoubleIntegrate();
    float4 EvaluateIntegral4(float4 t) const;
    float4 EvaluateDoubleIntegral4(float4 t) const;

  private:
    void FillIntegralCache();
};

// One heap record: the curve and its two-segment form beside it, rebuilt together.
struct alignas(16) CurveWithPolynomial
{
    AnimationCurve curve;
    TwoSegmentPolynomialCurve polynomial;
};

class MinMaxCurve
{
  public:
    static constexpr uint8_t kPolynomialReady = 1;

    uint16_t minMaxState;
    uint8_t flags;
    float minScalar;
    float scalar;
    CurveWithPolynomial* minCurve;
    CurveWithPolynomial* maxCurve;

    MinMaxCurve();
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);
    ~MinMaxCurve();

    static const char* GetTypeString() { return "MinMaxCurve"; }

    MinMaxCurveMode GetMode() const { return static_cast<MinMaxCurveMode>(minMaxState); }
    bool IsPolynomialReady() const { return (flags & kPolynomialReady) != 0; }
    void SetPolynomialReady(bool ready)
    {
        flags = static_cast<uint8_t>(ready ? (flags | kPolynomialReady) : (flags & ~kPolynomialReady));
    }

    void Reset(MinMaxCurveMode mode, float value);
    // A mode outside 0..3 (scripts, stored data) becomes Constant; answers whether it had to.
    bool SetMode(uint16_t mode);
    AnimationCurve& EnsureMaxCurve();
    AnimationCurve& EnsureMinCurve();
    void SetMaxCurveFlat();
    void SetMinCurveFlat();
    bool BuildPolynomialCurves();
    // Every path that changes the mode, the scalar or the keys ends with this.
    void Rebuild() { SetPolynomialReady(BuildPolynomialCurves()); }
    bool FitsPiecewisePolynomials() const;

    // Modes 2 and 3 read r; the time is whatever normalised parameter the caller defines.
    float4 Evaluate4(float4 t, float4 r) const
    {
        switch (GetMode())
        {
        case MinMaxCurveMode::RandomBetweenConstants:
            return Lerp(float4(minScalar), float4(scalar), r);
        case MinMaxCurveMode::Constant:
            return float4(scalar);
        default:
            break;
        }
        if (!IsPolynomialReady())
            return EvaluateCurves4(t, r);
        const float4 high = maxCurve->polynomial.Evaluate4(t);
        if (GetMode() != MinMaxCurveMode::RandomBetweenCurves)
            return high;
        return Lerp(minCurve->polynomial.Evaluate4(t), high, r);
    }
    // Lane 0 of Evaluate4 with t and r in every lane.
    float Evaluate(float t, float r = 0.0f) const { return Evaluate4(float4(t), float4(r)).Lane(0); }

    std::pair<float, float> FindValueRange() const;
    std::pair<float, float> FindIntegralRange() const;
    std::pair<float, float> FindDoubleIntegralRange() const;

    template <typename TF> void Transfer(TF& transfer);

  private:
    // The key-list path: each lane evaluates the curve with a segment cache of this call, so
    // jobs evaluating one curve at once never share a cache.
    float4 EvaluateCurves4(float4 t, float4 r) const;
    void FreeCurves();
    static CurveWithPolynomial* CreateCurve();
    static void MakeFlat(AnimationCurve& curve, float scalarOfCurve);
    // Remembers (once per loaded object, through ParticleLoadRepairs) a stored mode that had to
    // be repaired.
    static void ReportRepairedMode(uint16_t storedMode);
};

// Kernel-local pairs made from one MinMaxCurve; outside RandomBetweenCurves min copies max, so a
// kernel may always interpolate between them.
struct MinMaxTwoSegmentPolynomials
{
    TwoSegmentPolynomialCurve max, min;
    // Needs polynomialReady.
    void Load(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
};

struct MinMaxPiecewisePolynomials
{
    PiecewisePolynomialCurve max, min;
    // False when a curve of the mode needs more than eight segments (nothing usable is built).
    bool Build(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
};

// Real roots (0 to 3) of a t^3 + b t^2 + c t + d, written to roots; answers their count.
int SolveCubicRoots(float a, float b, float c, float d, float roots[3]);

// One warning per loaded object for the curve modes its data had to have repaired: the loader of
// an object opens one of these around its transfer (they nest; the outermost reports).
class ParticleLoadRepairs
{
  public:
    explicit ParticleLoadRepairs(int32_t instanceID);
    ~ParticleLoadRepairs();
    ParticleLoadRepairs(const ParticleLoadRepairs&) = delete;
    ParticleLoadRepairs& operator=(const ParticleLoadRepairs&) = delete;
    // Called by the readers; without an open scope the repair is reported at once.
    static void NoteCurveMode(uint16_t storedMode);

  private:
    ParticleLoadRepairs* m_Outer;
    int32_t m_InstanceID;
    int m_RepairedModes;
    uint16_t m_FirstMode;
};

template <typename TF> void MinMaxCurve::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    uint16_t state = minMaxState;
    transfer.Transfer(state, "minMaxState");
    transfer.Align();
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(minScalar, "minScalar");
    if constexpr (TF::IsReading())
    {
        if (SetMode(state))
            ReportRepairedMode(state);
    }
    if constexpr (TF::IsVersionTolerant())
    {
        // Version 1 kept the two constants of mode 3 as the first keys of the two curves.
        if (transfer.IsVersionSmallerOrEqual(1) && GetMode() == MinMaxCurveMode::RandomBetweenConstants)
        {
            AnimationCurve storedMin, storedMax;
            transfer.Transfer(storedMin, "minCurve");
            transfer.Transfer(storedMax, "maxCurve");
            const float oldScalar = scalar;
            minScalar = storedMin.GetKeyCount() > 0 ? storedMin.GetKey(0).value * oldScalar : 0.0f;
            scalar = storedMax.GetKeyCount() > 0 ? storedMax.GetKey(0).value * oldScalar : 0.0f;
        }
    }
    const bool usesMax = GetMode() == MinMaxCurveMode::Curve || GetMode() == MinMaxCurveMode::RandomBetweenCurves;
    const bool usesMin = GetMode() == MinMaxCurveMode::RandomBetweenCurves;
    if constexpr (TF::IsRemapPPtrTransfer())
    {
        // Curves hold no references; only the records the mode uses must exist.
        if (usesMax)
            EnsureMaxCurve();
        if (usesMin)
            EnsureMinCurve();
        return;
    }
    else
    {
        const auto transferCurve = [&](bool used, CurveWithPolynomial*& record, const char* name, bool isMin)
        {
            if constexpr (TF::IsReading())
            {
                if (used)
                {
                    AnimationCurve& target = isMin ? EnsureMinCurve() : EnsureMaxCurve();
                    transfer.Transfer(target, name);
                    return;
                }
            }
            else if constexpr (TF::IsWriting())
            {
                if (used && record != nullptr)
                {
                    transfer.Transfer(record->curve, name);
                    return;
                }
            }
            AnimationCurve unused;
            transfer.Transfer(unused, name);
        };
        transferCurve(usesMax, maxCurve, "maxCurve", false);
        transferCurve(usesMin, minCurve, "minCurve", true);
    }
    if constexpr (TF::IsReading())
        Rebuild();
}
