/*
 * Evaluates gradient noise at a 2D point by mirroring the coordinates, splitting each into a
 * lattice cell and a fraction, and hashing the cell's corners through a fixed permutation table.
 * Each hash picks a gradient, which is dotted with the offset from its corner, and the faded
 * fractions blend the results. Nothing outside the call's own locals is written, so the result
 * depends on the inputs alone.
 */
#include "Runtime/Core/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The table repeated: indices up to 511.
int PerlinPermuted(int i)
{
    // The mask wraps the index, so the cell after 255 is cell 0 and the pattern repeats every 256
    // units along each axis.
    return kPermutation[i & 255];
}

float PerlinFade(float t)
{
    // Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join smoothly; 0.5
    // gives 0.125 * (0.5 * -12 + 10) = 0.5.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float PerlinLerp(float t, float a, float b)
{
    return a + t * (b - a);
}

float PerlinGrad(int hash, float x, float y, float z)
{
    // The low four bits select the case: 12 gives y + x, 5 gives z - x.
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The cell (truncated to 8 bits) and the fraction in it, capped at 1.
void PerlinSplit(float v, int& cell, float& fraction)
{
    // For 300.25 the cell is 300 & 255 = 44 and the fraction 0.25.
    const float whole = std::floor(v);
    cell = static_cast<int>(static_cast<int64_t>(whole) & 255);
    fraction = std::fmin(v - whole, 1.0f);
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // Must come before the split, because converting NaN or infinity to an integer is undefined.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    int X, Y;
    PerlinSplit(x, X, x);
    PerlinSplit(y, Y, y);
    const float z = 0.0f;
    const int Z = 0;
    const float u = PerlinFade(x), v = PerlinFade(y), w = PerlinFade(z);
    const int A = PerlinPermuted(X) + Y, AA = PerlinPermuted(A) + Z, AB = PerlinPermuted(A + 1) + Z;
    const int B = PerlinPermuted(X + 1) + Y, BA = PerlinPermuted(B) + Z, BB = PerlinPermuted(B + 1) + Z;
    // Each corner measures from its own position, hence x - 1 and y - 1 on the far sides; at
    // whole-number coordinates the result is 0.
    return PerlinLerp(
        w,
        PerlinLerp(v,
                   PerlinLerp(u, PerlinGrad(PerlinPermuted(AA), x, y, z), PerlinGrad(PerlinPermuted(BA), x - 1, y, z)),
                   PerlinLerp(u, PerlinGrad(PerlinPermuted(AB), x, y - 1, z),
                              PerlinGrad(PerlinPermuted(BB), x - 1, y - 1, z))),
        PerlinLerp(v,
                   PerlinLerp(u, PerlinGrad(PerlinPermuted(AA + 1), x, y, z - 1),
                              PerlinGrad(PerlinPermuted(BA + 1), x - 1, y, z - 1)),
                   PerlinLerp(u, PerlinGrad(PerlinPermuted(AB + 1), x, y - 1, z - 1),
                              PerlinGrad(PerlinPermuted(BB + 1), x - 1, y - 1, z - 1))));
}
