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

    // Stored as 27 floats "sh[ 0]" .. "sh[26]" (space-padded); the last carries meta flag 0x4.
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Names live as long as the type trees that may keep them.
        static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                               "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                               "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                               "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(sh[i], kNames[i], i == 26 ? 0x4u : 0u);
    }
};
