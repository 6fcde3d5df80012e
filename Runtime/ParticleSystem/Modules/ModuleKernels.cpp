/*
 * Integrates a curve over normalised time for four particles at once, and widens bounds by a
 * displacement range. Prepare picks one representation of the curve and integrates it once;
 * Evaluate4 then reads that stored form, so it must follow Prepare and gives the single or double
 * integral chosen there. The bounds function is independent of both and works only on its
 * arguments.
 */
#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"

#include <cmath>
#include <limits>

bool CurveIntegral4::Prepare(const MinMaxCurve& curve, bool doubleIntegral)
{
    m_Double = doubleIntegral;
    switch (curve.GetMode())
    {
    case MinMaxCurveMode::Constant:
        m_Kind = Kind::Constants;
        m_Low = m_High = curve.scalar;
        return true;
    case MinMaxCurveMode::RandomBetweenConstants:
        m_Kind = Kind::Constants;
        m_Low = curve.minScalar;
        m_High = curve.scalar;
        return true;
    default:
        break;
    }
    // The minimum curve is needed only when the mode draws between two curves. A curve that fails
    // this test can still take the piecewise form below.
    if (curve.IsPolynomialReady() && curve.maxCurve != nullptr &&
        (curve.GetMode() != MinMaxCurveMode::RandomBetweenCurves || curve.minCurve != nullptr))
    {
        m_Kind = Kind::TwoSegment;
        m_Two.Load(curve);
        if (doubleIntegral)
            m_Two.DoubleIntegrate();
        else
            m_Two.Integrate();
        return true;
    }
    if (curve.maxCurve != nullptr && m_Piecewise.Build(curve))
    {
        m_Kind = Kind::Piecewise;
        if (doubleIntegral)
            m_Piecewise.DoubleIntegrate();
        else
            m_Piecewise.Integrate();
        return true;
    }
    // Clears the kind left by an earlier Prepare, so a reused object reads 0 and not the previous
    // curve.
    m_Kind = Kind::None;
    return false;
}

float4 CurveIntegral4::Evaluate4(float4 t, float4 r) const
{
    switch (m_Kind)
    {
    case Kind::Constants:
    {
        // The draw r picks the constant first, then time scales it: with 2 and 4, r = 0.5 gives 3,
        // so at t = 0.5 the integral is 1.5 and the double integral 0.375.
        const float4 value = Lerp(float4(m_Low), float4(m_High), r);
        return m_Double ? value * t * t * float4(0.5f) : value * t;
    }
    case Kind::TwoSegment:
    {
        float lanes[4], low[4], high[4];
        t.Store(lanes);
        for (int k = 0; k < 4; ++k)
        {
            low[k] = m_Double ? m_Two.min.DoubleIntegralAt(lanes[k]) : m_Two.min.IntegralAt(lanes[k]);
            high[k] = m_Double ? m_Two.max.DoubleIntegralAt(lanes[k]) : m_Two.max.IntegralAt(lanes[k]);
        }
        return Lerp(float4::Load(low), float4::Load(high), r);
    }
    case Kind::Piecewise:
        if (m_Double)
            return Lerp(m_Piecewise.min.EvaluateDoubleIntegral4(t), m_Piecewise.max.EvaluateDoubleIntegral4(t), r);
        return Lerp(m_Piecewise.min.EvaluateIntegral4(t), m_Piecewise.max.EvaluateIntegral4(t), r);
    case Kind::None:
        break;
    }
    return float4(0.0f);
}

void GrowByDisplacementBox(Vector3f& boundsMin, Vector3f& boundsMax, const std::pair<float, float> ranges[3],
                           float scale, bool rotate, const Matrix3x3f& rotation)
{
    Vector3f lo(ranges[0].first * scale, ranges[1].first * scale, ranges[2].first * scale);
    Vector3f hi(ranges[0].second * scale, ranges[1].second * scale, ranges[2].second * scale);
    if (rotate)
    {
        const float inf = std::numeric_limits<float>::infinity();
        Vector3f outLo(inf, inf, inf), outHi(-inf, -inf, -inf);
        for (int corner = 0; corner < 8; ++corner)
        {
            // Bits 0, 1 and 2 of the index pick hi for x, y and z: corner 5 is (hi.x, lo.y, hi.z).
            // A rotated box has its extremes at its corners, so eight points suffice.
            const Vector3f c((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
            const Vector3f v = rotation.MultiplyVector3(c);
            for (int a = 0; a < 3; ++a)
            {
                (&outLo.x)[a] = std::fmin((&outLo.x)[a], (&v.x)[a]);
                (&outHi.x)[a] = std::fmax((&outHi.x)[a], (&v.x)[a]);
            }
        }
        lo = outLo;
        hi = outHi;
    }
    // The box can only grow: an offset range of 2 to 3 leaves the minimum alone and raises the
    // maximum by 3.
    for (int a = 0; a < 3; ++a)
    {
        (&boundsMin.x)[a] = std::fmin((&boundsMin.x)[a], (&boundsMin.x)[a] + (&lo.x)[a]);
        (&boundsMax.x)[a] = std::fmax((&boundsMax.x)[a], (&boundsMax.x)[a] + (&hi.x)[a]);
    }
}
