#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

void GfxDeviceGLES::SetTextures(int stage, int count, const GfxTextureBinding* bindings)
{
    GfxDeviceUnused(stage, count, bindings);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, const GfxTextureParams& params)
{
    GfxDeviceUnused(texture, dimension, params);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                                    int width, int height, int format, int mipCount, uint32_t uploadFlags)
{
    GfxDeviceUnused(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mip, int x,
                                           int y, int width, int height, int format)
{
    GfxDeviceUnused(texture, data, dataSize, mip, x, y, width, height, format);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                      int width, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    GfxDeviceUnused(texture, data, dataSize, faceDataSize, width, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t uploadFlags)
{
    GfxDeviceUnused(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GfxDeviceUnused(texture);
}
