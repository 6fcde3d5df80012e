#pragma once
// The native halves of the texture internal calls: creation as the script constructors do it and
// the readable check. The bindings raise the managed exceptions with these texts.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class Texture;
class Texture2D;
class Cubemap;

extern const char* const kInvalidTextureParametersMessage;
// The text for a texture whose pixels scripts cannot reach (logged and raised alike).
core::string FormatTextureNotReadable(const char* name);

// A new texture made and initialised as the script constructors ask; null (nothing left behind)
// when the parameters are refused, after the creation check logged why.
Texture2D* CreateTexture2DFromScript(int width, int height, int format, bool mipmap, bool linear,
                                     intptr_t nativeTexture);
Cubemap* CreateCubemapFromScript(int size, int format, bool mipmap, intptr_t nativeTexture);

// Empty when scripts may touch the texture's pixels, else the text to raise.
core::string GetScriptReadableError(const Texture& texture);
