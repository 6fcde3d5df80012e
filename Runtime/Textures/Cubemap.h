#pragma once
// A Texture2D whose CPU image holds six square faces of one size (class 89), uploaded as one cube
// texture; every upload leaves the wrap mode at clamp. Pixel access goes through the Texture2D
// operations with the face as the image index.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
    TARVO_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Cubemap(MemLabel label);
    ~Cubemap() override;

    int GetImageCount() const override { return 6; }
    TextureDimension GetDimension() const override { return kTexDimCube; }
    void UploadTexture() override;
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int skip) override;
    // The caller's image count is ignored: a cubemap always has six faces.
    bool InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                     intptr_t nativeTexture) override;
    void RebuildMipMap() override;

    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

    static const char* GetTypeString() { return "Cubemap"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    // Stored and remapped; nothing at run time reads it.
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
