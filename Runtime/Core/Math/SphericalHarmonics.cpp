/*
 * Accumulates light into 27 coefficients, nine per colour channel, and repacks them for shaders.
 * The adders sum into what is already there, so a fresh gather starts with Clear and can then take
 * lights in any order.
 */
#include "Runtime/Core/Math/SphericalHarmonics.h"

#include "Runtime/Core/Math/Color.h"

void SphericalHarmonicsL2::Clear()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddScaled(const SphericalHarmonicsL2& other, float factor)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += other.sh[i] * factor;
}

void SphericalHarmonicsL2::AddAmbientColor(const ColorRGBAf& color)
{
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectional(const Vector3f& d, const ColorRGBAf& color)
{
    const float x = d.x, y = d.y, z = d.z;
    // Basis function values and the cosine-lobe convolution factors.
    const float basis[9] = {
        0.2820948f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 0.33333334f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    static const float kLobe[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                   -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};
    // Direction leaves coefficient 0 unchanged: white light adds 2.956793 * 0.2820948 *
    // 0.28209478, about 0.235, per channel.
    const float channel[3] = {color.r * 2.956793f, color.g * 2.956793f, color.b * 2.956793f};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            sh[c * 9 + k] += channel[c] * basis[k] * kLobe[k];
}

void SphericalHarmonicsL2::ToShaderConstants(Vector4f out[7]) const
{
    for (int c = 0; c < 3; ++c)
    {
        const float* s = sh + c * 9;
        // With the quadratic z term written as s[6] * (3z² - 1), its constant part -s[6] folds
        // into w here and 3 * s[6] below scales z².
        out[c] = Vector4f(s[3], s[1], s[2], s[0] - s[6]);
        out[3 + c] = Vector4f(s[4], s[5], 3.0f * s[6], s[7]);
    }
    out[6] = Vector4f(sh[8], sh[17], sh[26], 1.0f);
}
