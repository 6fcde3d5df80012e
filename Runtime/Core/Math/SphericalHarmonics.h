#pragma once
// Order-2 spherical harmonics (nine coefficients per channel), channel-major: red 0-8, green
// 0-8, blue 0-8.
#include "Runtime/Core/Math/Vector3.h"

struct ColorRGBAf;

class SphericalHarmonicsL2
{
  public:
    float sh[27];

    SphericalHarmonicsL2() { Clear(); }

    float& GetCoefficient(int channel, int k) { return sh[channel * 9 + k]; }
    float GetCoefficient(int channel, int k) const { return sh[channel * 9 + k]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& other);
    void AddScaled(const SphericalHarmonicsL2& other, float factor);
    // Adds r, g, b to coefficient 0 of each channel, unscaled; alpha is ignored.
    void AddAmbientColor(const ColorRGBAf& color);
    void AddDirectional(const Vector3f& unitDirection, const ColorRGBAf& color);
    // Seven 4-float vectors in the layout the shaders evaluate.
    void ToShaderConstants(Vector4f out[7]) const;
};
