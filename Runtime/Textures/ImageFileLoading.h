#pragma once
// PNG and JPEG bytes into a Texture2D (web downloads, platform images). Data that is not a readable
// PNG or JPEG gives the 8 x 8 question mark, still a success; only a failed texture initialisation
// answers false. The texture then rebuilds its mips and uploads.
#include <cstddef>
#include <cstdint>

class Texture2D;

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool markNonReadable);
