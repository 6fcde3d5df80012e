#pragma once
// The culling planes of one job batch, prepared once for four-at-a-time box tests: scene culling and
// shadow-caster culling test every entry's box against them.
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The culling planes of one batch in the grouped layout, with the normals' absolute values made
// once: the box test is most of the per-entry work. Same operations in the same order as
// IntersectAABBPlanesSIMD, so the answers are identical.
struct BatchPlanes
{
    static constexpr int kMaxGroups = PreparedPlaneCount(CullingParameters::kMaxPlanes) / 4;
    Vector4f prepared[kMaxGroups * 4];
    int preparedCount = 0;
#if defined(__SSE2__)
    __m128 nx[kMaxGroups], ny[kMaxGroups], nz[kMaxGroups], ax[kMaxGroups], ay[kMaxGroups], az[kMaxGroups],
        d[kMaxGroups];
#endif

    explicit BatchPlanes(const CullingParameters& parameters)
    {
        preparedCount = PreparePlanesSIMD(parameters.cullingPlanes, parameters.cullingPlaneCount, prepared);
#if defined(__SSE2__)
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (int g = 0; g < preparedCount / 4; ++g)
        {
            nx[g] = _mm_loadu_ps(&prepared[g * 4 + 0].x);
            ny[g] = _mm_loadu_ps(&prepared[g * 4 + 1].x);
            nz[g] = _mm_loadu_ps(&prepared[g * 4 + 2].x);
            d[g] = _mm_loadu_ps(&prepared[g * 4 + 3].x);
            ax[g] = _mm_and_ps(nx[g], absMask);
            ay[g] = _mm_and_ps(ny[g], absMask);
            az[g] = _mm_and_ps(nz[g], absMask);
        }
#endif
    }

    // False when the box lies entirely outside one plane.
    bool Intersects(const AABB& box) const
    {
#if defined(__SSE2__)
        const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y);
        const __m128 cz = _mm_set1_ps(box.m_Center.z);
        const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y);
        const __m128 ez = _mm_set1_ps(box.m_Extent.z);
        for (int g = 0; g < preparedCount / 4; ++g)
        {
            const __m128 dot =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx[g], cx), _mm_mul_ps(ny[g], cy)), _mm_mul_ps(nz[g], cz));
            const __m128 reach =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax[g], ex), _mm_mul_ps(ay[g], ey)), _mm_mul_ps(az[g], ez));
            const __m128 dist = _mm_add_ps(_mm_add_ps(dot, reach), d[g]);
            if (_mm_movemask_ps(_mm_cmplt_ps(dist, _mm_setzero_ps())) != 0)
                return false;
        }
        return true;
#else
        return IntersectAABBPlanesSIMD(box, prepared, preparedCount);
#endif
    }
};
