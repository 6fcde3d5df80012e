#pragma once
// Texture uploads of the OpenGL ES device: the format actually stored, storage allocation and the
// per-face, per-level upload; and the bookkeeping of sparse textures. Context thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GLWrapperGLES;
struct GraphicsCaps;
struct TextureRecordGLES;

// The engine format stored on the GPU for a source format.
int GetUploadTextureFormat(int format, const GraphicsCaps& caps);
bool MustDecompressTextureFormat(int format, const GraphicsCaps& caps);

struct TextureUploadDesc
{
    TextureID id;
    int dimension = kTexDim2D;
    int format = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;   // bytes available at data
    size_t faceStride = 0; // bytes between faces (cube) or slices (arrays)
    int width = 0;
    int height = 0;
    int depth = 1; // 3D depth or array slice count
    int mipCount = 1;
    bool sRGB = false;
};

// Converts slices of width x height pixels, tightly packed, from one format to another.
void ConvertImageSlices(int sourceFormat, int destinationFormat, int width, int height, int slices,
                        const uint8_t* source, uint8_t* destination);
// Decodes slices of a compressed level into RGBA8; the destination is zeroed first, so a format
// without a decoder uploads as zeros.
void DecompressLevelSlices(int sourceFormat, int storedFormat, int width, int height, int slices, const uint8_t* source,
                           uint8_t* destination, size_t destinationBytes);

// Uploads every face and level; answers the bytes uploaded (stored format). Data shorter than the
// texture needs uploads only the complete leading levels and logs an error with the texture ID.
// Formats the device cannot store are converted; compressed formats it cannot sample are decoded
// to RGBA8 with one console warning per upload.
size_t UploadTextureLevels(GLWrapperGLES& gl, TextureRecordGLES& record, const TextureUploadDesc& desc);
// A rectangle of one level of a 2D texture; data holds exactly that rectangle in the source format.
void UploadTextureSubImage(GLWrapperGLES& gl, uint32_t texture, int format, const uint8_t* data, size_t dataSize,
                           int mip, int x, int y, int width, int height);

// Sparse textures: tile width in the low and height in the high 32 bits; 1 x 1 on failure.
uint64_t CreateSparseTexture(GLWrapperGLES& gl, TextureID id, int width, int height, int formatRow, int mipCount);
void UploadSparseTextureTile(GLWrapperGLES& gl, TextureID id, int tileX, int tileY, int mip, const uint8_t* data,
                             size_t dataSize);
void ForgetSparseTexture(TextureID id);
bool IsSparseTexture(TextureID id);
void ForgetAllSparseTextures();
