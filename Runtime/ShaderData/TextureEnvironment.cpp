/*
 * Stores a texture binding under a property name, checking its dimension only to report a
 * mismatch, with GetTextureDimensionName supplying the words for that message.
 */
#include "Runtime/ShaderData/TextureEnvironment.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <cstdio>

TextureEnvironment::TextureEnvironment(int32_t name, int requiredDimension)
    : value{0, requiredDimension, requiredDimension, 0, -1, -1, -1, -1}, nameID(name)
{
}

void TextureEnvironment::Set(int32_t textureID, int dimension)
{
    const int required = value.requiredDimension;
    // Clearing with ID 0 and kTexDimNone is exempt, as is a required dimension of none or any (0
    // or 1). A 2D texture (2) given to a cubemap property (4) is reported.
    if ((textureID != 0 || dimension != kTexDimNone) && required > kTexDimAny && required != dimension)
    {
        FastPropertyName name;
        name.index = nameID;
        char message[256];
        std::snprintf(message, sizeof message,
                      "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                      GetTextureDimensionName(dimension), GetTextureDimensionName(required), name.GetName());
        ErrorString(message);
    }
    value.textureID = textureID;
    value.dimension = dimension;
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "unknown";
}
