#pragma once
// Device types shared by the device interface and its back ends. Only what the back ends use so far.
#include <cstdint>

// Engine-wide texture identifier; 0 is no texture.
struct TextureID
{
    int32_t m_ID = 0;
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID& other) const { return m_ID == other.m_ID; }
    bool operator!=(const TextureID& other) const { return m_ID != other.m_ID; }
};

// Engine texture dimensions.
enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
    kTexDimBuffer = 7,
};
