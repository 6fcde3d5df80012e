#pragma once
// The engine's own small textures, made once at graphics start-up (the texture classes' graphics
// init callback): constant colours, the normal-map default, lookup tables, the rotation noise,
// dither masks and one default texture per dimension. They are bound to the device's 21 built-in
// texture properties (IDs 0xC0000000 + index) and are what a missing texture of a dimension binds.
// Main thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Texture;
class Texture2D;
class Cubemap;

// Nothing without a device, and nothing after the first call that made them.
void CreateBuiltinTextures();
// Destroys what CreateBuiltinTextures made and forgets it (the next call makes them again).
void DestroyBuiltinTextures();
// Binds the built-in texture properties of the device to the textures (a missing one: ID 0,
// dimension 0).
void BindBuiltinTextureProperties();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// The default texture of a dimension code (0 empty, 1 any: the 2D default).
TextureID GetDefaultTextureID(int dimension);
// GetDefaultTexEnv(dimension) is the device's (Runtime/GfxDevice/ShaderPropertyLookup.h): the records these
// textures are registered in.
// The built-in texture of that name ("TarvoWhite", ...); null when it was not made.
Texture* FindBuiltinTexture(const char* name);

// Every pixel of level 0, row by row from y = 0, over the CPU image's own size; the address moves
// by the format's bytes per pixel (rounded down to even with `evenStride`, for 16-bit words).
using TexturePixelFunction = void (*)(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void ForEachTexturePixel(Texture2D& texture, TexturePixelFunction function, bool evenStride = false);
