#pragma once
// A texture environment: a texture bound under a property name, with the dimension that name takes
// (kTexDimAny: any). Its value is what texture look-ups hand out, so a record can stand wherever a
// texture property's value does (the device's default textures are such records).
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/TextureDimension.h"

#include <cstdint>

struct TextureEnvironment
{
    TexturePropertyValue value;
    int32_t nameID;

    // No texture yet; `nameID` a FastPropertyName index.
    TextureEnvironment(int32_t nameID, int requiredDimension);
    // Binds the texture. A record of a fixed dimension given a texture of another logs "Error
    // assigning %s texture to %s texture property '%s': Dimensions must match" and binds it anyway.
    void Set(int32_t textureID, int dimension);
};

// "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"; "unknown" past them.
const char* GetTextureDimensionName(int dimension);
