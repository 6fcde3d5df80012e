#pragma once
// The managed Sprite: a sprite asset's geometry (rect, pixels per unit, textures, packing, border),
// and Sprites.DataUtility, the texture coordinates, padding and minimum size derived from it.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{
class Sprite;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Sprite.api.h"

namespace TarvoEngine
{
class Sprite : public Object
{
    QV_CLASS(Sprite, Object)
    QV_API_TarvoEngine_Sprite Sprite() = default;
};
} // namespace TarvoEngine
