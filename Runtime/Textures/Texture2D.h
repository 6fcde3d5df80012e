#pragma once
// The two-dimensional texture (class 28) and base of Cubemap. It keeps an optional CPU image (all
// images and mips in one reference-counted SharedTextureData), uploads it, and serves script
// pixel access. A size the device cannot use unchanged (not a power of two where one is needed, or
// not whole blocks) is uploaded twice: resampled to a usable size under the texture ID and padded at
// its own scale under a second ID (the unscaled texture). Main thread only; every writer makes the
// CPU image private first, so uploads still reading the previous pixels are never disturbed.
#include "Runtime/Textures/Texture.h"

#include <cstdint>

class SharedTextureData;
struct ColorRGBAf;
struct ColorRGBA32;

// Usage code of textures uploaded at their own size, never rescaled.
constexpr int kTextureUsageNoRescale = 6;

class Texture2D : public Texture
{
    TARVO_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Creation flags.
    enum : uint32_t
    {
        kMipMaps = 1u << 0,
        kNoFill = 1u << 2,
        kKeepDeviceTextures = 1u << 3,
        kNativeTexture = 1u << 4,
    };

    explicit Texture2D(MemLabel label);
    ~Texture2D() override;

    void ReleaseBeforeDestroy() override;
    void PrepareLoadedData() override { QueueAsyncUpload(1, 0); }
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    size_t GetMemoryUsage() const override { return sizeof(*this); }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int skip) override;

    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override;
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    void GetTexelSize(float& x, float& y) const override;
    bool IsNonPowerOfTwoSupported() const override;
    bool HasPixelData() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_Dimension); }
    bool CompleteAsyncUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // Blits one image of the CPU image (the best-fitting mip when asked) into the destination.
    virtual bool ExtractImage(const ImageReference& destination, int blitMode, bool bestMip, int image);

    virtual void UploadTexture();
    virtual int GetTextureFormat() const { return m_TextureFormat; }
    // Mip count -1 derives it (the full chain with kMipMaps, else 1).
    virtual bool InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                             intptr_t nativeTexture);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // The CPU image's format, else the stored one, else ARGB32.
    int GetEffectiveTextureFormat() const;
    int GetMipmapCount() const;
    SharedTextureData* GetCPUImage() const { return m_TexData; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    bool IsUploaded() const { return m_Uploaded; }
    bool HasUnscaledTexture() const { return m_UnscaledUploaded; }
    bool IsMadeUnreadable() const { return m_MadeUnreadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // Clears the readable flag for good: the device textures are then the only copy.
    void MarkNoLongerReadable()
    {
        m_IsReadable = false;
        m_MadeUnreadable = true;
    }
    int GetImageCountStored() const { return m_ImageCount; }

    void UnshareTextureData();
    // That mip of that image; false without a CPU image, with no bytes or a compressed format.
    bool GetImageReference(ImageReference& image, int imageIndex, int mip);
    void DeleteGfxTexture();
    void ReleaseCPUImage();

    // Script and engine pixel access (image index: the cubemap face, else 0).
    bool CheckScriptAccess() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int image);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image) const;
    bool GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixels32(int mip, const ColorRGBA32* colors, int count);
    // Copies a rectangle of the current render target; flags: low byte flip, high byte rebuild mips.
    void ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY, uint32_t flags);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    static const char* GetTypeString() { return "Texture2D"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  protected:
    void InitTextureInternal(int width, int height, int format, uint64_t imageSize, uint32_t flags, int imageCount,
                             int mipCount);
    // Uploads a prepared image under an ID and enters the ID into the texture map.
    void UploadImage(TextureID id, SharedTextureData* image, uint32_t uploadFlags);
    void UpdatePowerOfTwoFlag();
    bool IsAccessibleImage(int image, const char* operation) const;
    template <typename TransferFunction> void TransferImageData(TransferFunction& transfer);

    SharedTextureData* m_TexData = nullptr;
    int32_t m_Dimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    uint32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_MadeUnreadable = false;
    TextureID m_UnscaledTexID;
};

// The GPU size of a data size on the current device.
int GetGPUTextureSizeForDevice(int size, bool hasMipMaps, int format);
// Levels to leave out of an upload for a mip limit: at least 8 texels stay on each side, and levels
// past the device's maximum size are dropped too. Moves pixels, width and height past the skipped
// levels; answers whether the remaining top level fits the device.
struct MipSkip
{
    int skipped = 0;
    uint64_t skippedBytes = 0;
    bool fits = true;
};
MipSkip ComputeMipSkip(int limit, int format, int mipCount, int& width, int& height);
// Fills the GPU-size copies of every image and level of a CPU image: the bilinear-scaled one (when
// given) and the padded one at the data's own scale.
void FillResizedImages(const SharedTextureData& source, SharedTextureData* scaled, SharedTextureData& padded,
                       int mipCount);
// The preparation job of a streamed texture whose size the device cannot take: both copies from the
// staging bytes into the request's converted and padded images.
void PrepareStreamedTexture2D(AsyncUploadRequest& request);
// Uploads a 2D level chain with the global mip limit (a 1 x 1 placeholder when even the smallest
// allowed level is too large for the device). The usage code and the colour space (as the device
// gets it: 0 unless the active colour space is linear) go with the upload. `device` is the one
// running the upload (a render thread's back end for streamed textures).
void UploadTexture2DData(GfxDevice& device, TextureID id, const uint8_t* pixels, uint64_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace, int mipLimit);
