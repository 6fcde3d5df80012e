#pragma once
// The textures the realtime GI runtime keeps its outputs in (and the debug views their images):
// hidden (hide flags 61), one image without mips, clamped, zeroed, named "Tarvo GI (WxH)" and the
// kind's suffix, with the kind's format, lightmap format (the usage mode), colour space and filter.
class Texture2D;

enum GITextureKind
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
};

// Null (nothing left behind) when the image cannot be made; kinds 8 and above 12 log an error and
// take the defaults.
Texture2D* BuildSystemTexture(int width, int height, int kind);
// An empty texture object (its defaults set), or null.
Texture2D* NewTexture2DFromCode(int afterLoadMode);
