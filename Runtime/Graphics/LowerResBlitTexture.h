#pragma once
// The texture that stands for the reduced-resolution rendering surface the platform copies to the
// screen (class 1480428607). The platform gives it its size and native surface; its sampling is
// the platform's, so it applies no settings and uploads nothing. The screen manager makes the one
// instance on first use.
#include "Runtime/Textures/Texture.h"

class LowerResBlitTexture : public Texture
{
    TARVO_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)
  public:
    explicit LowerResBlitTexture(MemLabel label) : Texture(label) {}

    // Leaves the device's texture-ID registry, then the texture's own step.
    void ReleaseBeforeDestroy() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

  private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
