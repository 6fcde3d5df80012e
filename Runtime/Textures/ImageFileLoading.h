#pragma once
// PNG and JPEG bytes into a Texture2D (web downloads, platform images). Data that is not a readable
// PNG or JPEG gives the 8 x 8 question mark, still a success; only a failed texture initialisation
// answers false. The texture then rebuilds its mips and uploads.
#include <cstddef>
#include <cstdint>

class Texture2D;

// A file's header may claim any size: an image is decoded only when its pixels fit in this many
// bytes per byte of the file, plus 1 MB (deflate expands at most about 1,032 times; a flat JPEG
// less than that), else the question mark stands in with an error.
constexpr size_t kMaxImageBytesPerFileByte = 2048;

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool markNonReadable);
