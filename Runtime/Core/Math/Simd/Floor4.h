#pragma once
// std::floor of four floats at once, bit for bit: magnitudes of 2^23 and above (already whole),
// infinities and NaN come back unchanged and a zero keeps its sign. Rectangles snap to pixels
// through it (four scalar floors were a tenth of a GUI label's drawing).
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void Floor4(const float in[4], float out[4])
{
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(in);
    const __m128 sign = _mm_set1_ps(-0.0f);
    // False for NaN, so NaN takes the unchanged branch.
    const __m128 fractional = _mm_cmplt_ps(_mm_andnot_ps(sign, v), _mm_set1_ps(8388608.0f));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const __m128 down = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f)));
    // The floor has the input's sign (a truncation to 0 of -0 or of -0.x would lose it).
    const __m128 floored = _mm_or_ps(down, _mm_and_ps(v, sign));
    _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(fractional, floored), _mm_andnot_ps(fractional, v)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = std::floor(in[i]);
#endif
}
