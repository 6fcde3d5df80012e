#pragma once
// A small built-in program that draws a texture over the current viewport (one triangle covering
// it), optionally writing alpha 1 and converting linear colour to sRGB. Its GL objects belong to the
// context that was current at Create.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

struct DeviceStateGLES;

class TextureBlitProgramGLES
{
  public:
    // alphaMode 0 writes alpha 1, 1 keeps the texture's alpha. Builds the program once: later calls
    // answer whether it exists and ignore their arguments.
    bool Create(DeviceStateGLES& state, int alphaMode, bool sRGB);
    void Destroy(DeviceStateGLES& state);
    // An ID the texture registry does not know draws with texture 0 bound.
    void Draw(DeviceStateGLES& state, TextureID texture, const float uvOffsetAndScale[4]);
    void DrawFull(DeviceStateGLES& state, TextureID texture);
    struct PixelRect
    {
        int x, y, width, height;
    };
    void BlitRect(DeviceStateGLES& state, int textureWidth, int textureHeight, TextureID texture,
                  const PixelRect& source, const PixelRect& destination);

    // The sources Create compiles, for a level, alpha mode and sRGB switch.
    static void BuildSources(int level, int alphaMode, bool sRGB, char* vertex, size_t vertexSize, char* fragment,
                             size_t fragmentSize);

    uint32_t GetProgram() const { return m_Program; }

  private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = 0;
    int32_t m_UVLocation = 0;
};
