#pragma once
// The texture classes whose pixels are one plain block rather than a shared CPU image: 2D arrays
// (class 187), volumes (class 117) and cube arrays. Each element (slice, depth level or cube face)
// holds its whole mip chain; a volume holds its 3D mip chain instead. The block is kept on the CPU
// only while the texture is readable and goes to the device in one call. Main thread only, except
// the stored-form readers on the loading thread.
#include "Runtime/Textures/Texture.h"

#include <cstdint>

class ImageReference;

// What the three classes share; not a class of its own in the class tree (each one derives from
// Texture there).
class PixelBlockTexture : public Texture
{
  public:
    explicit PixelBlockTexture(MemLabel label) : Texture(label) {}
    ~PixelBlockTexture() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    size_t GetMemoryUsage() const override { return static_cast<size_t>(m_DataSize); }

    bool HasPixelData() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    // Mip 0 of element 0 blitted into the destination; false without pixels.
    bool ExtractImage(const ImageReference& destination, int blitMode);
    // Rebuilds the mips when asked, then uploads.
    void Apply(bool updateMipmaps);
    virtual void RebuildMipMap() = 0;
    // The device upload; nothing where the device lacks the kind.
    virtual void UploadTexture() = 0;

    void DeleteGfxTexture();
    uint8_t* GetPixelData() { return m_Data; }
    const uint8_t* GetPixelData() const { return m_Data; }
    uint64_t GetPixelDataSize() const { return m_DataSize; }
    // Bytes of one element's mip chain (0 for volumes).
    uint64_t GetElementSize() const { return m_ElementSize; }
    int GetTextureFormat() const { return m_Format; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetUnloadExempt(bool exempt) { m_UnloadExempt = exempt; }

  protected:
    // The block: `size` bytes plus `extra` tail bytes, 32-byte aligned, filled with `fill` unless it
    // is negative. Null when the memory is not there.
    static uint8_t* AllocatePixels(uint64_t size, uint64_t extra, int fill);
    void ReplacePixels(uint8_t* data, uint64_t size, uint64_t elementSize);
    void FreePixels();
    // The common tail of an upload: map entry, sampler settings, name, uploaded flag, and the block
    // is dropped when the texture is not readable.
    void FinishUpload();

  public:
    // The stored description of the block.
    struct StoredBlock
    {
        int32_t width = 0, height = 0, depth = 0, format = 5, mipCount = 1;
        uint32_t dataSize = 0;

        bool IsEmpty() const { return width == 0 && height == 0 && depth == 0 && dataSize == 0; }
    };
    using StoredBlockCheck = const char* (*)(const StoredBlock& stored);

  protected:
    StoredBlock GetStoredBlock() const
    {
        return {m_Width, m_Height, m_Depth, m_Format, m_MipCount, static_cast<uint32_t>(m_DataSize)};
    }
    // Format to the readable flag, as 2D arrays and cube arrays store them.
    template <typename TransferFunction> void TransferArrayFields(TransferFunction& transfer, StoredBlock& stored);
    // Stored form from `image data` on. Reading takes the description (sizes to 0 when `check`
    // finds a problem with it) and the blob only when it is exactly the described block (`extra`
    // tail bytes added; the element size is the data size over `elementCount`), else no pixels.
    template <typename TransferFunction>
    void TransferPixelBlob(TransferFunction& transfer, const char* className, const StoredBlock& stored,
                           StoredBlockCheck check, uint64_t elementCount, uint64_t extra);
    // The request fields every class fills the same way (path, offset, format, mip flag).
    void FillCommonRequestFields(struct AsyncUploadRequest& request);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0; // slices, depth or cube count
    int32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_ElementSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_UnloadExempt = false;
};

class Texture2DArray : public PixelBlockTexture
{
    TARVO_DECLARE_OBJECT_CLASS(Texture2DArray, PixelBlockTexture)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Texture2DArray(MemLabel label) : PixelBlockTexture(label) {}

    void PrepareLoadedData() override;
    int GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int skip) override;

    bool InitTexture(int width, int height, int depth, int format, bool mipmaps);
    void RebuildMipMap() override;
    void UploadTexture() override;
    int GetDepth() const { return m_Depth; }

    static const char* GetTypeString() { return "Texture2DArray"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

class Texture3D : public PixelBlockTexture
{
    TARVO_DECLARE_OBJECT_CLASS(Texture3D, PixelBlockTexture)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Texture3D(MemLabel label) : PixelBlockTexture(label) {}

    void PrepareLoadedData() override;
    int GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int skip) override;

    bool InitTexture(int width, int height, int depth, int format, bool mipmaps);
    void RebuildMipMap() override;
    void UploadTexture() override;
    int GetDepth() const { return m_Depth; }

    static const char* GetTypeString() { return "Texture3D"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// Messages call it "TextureCubeArray". Exists only on devices with cube arrays.
class CubemapArray : public PixelBlockTexture
{
    TARVO_DECLARE_OBJECT_CLASS(CubemapArray, PixelBlockTexture)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit CubemapArray(MemLabel label) : PixelBlockTexture(label) {}

    void PrepareLoadedData() override;
    int GetImageCount() const override { return m_Depth * 6; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int skip) override;

    // The height is only checked; faces are width x width.
    bool InitTexture(int width, int height, int cubeCount, int format, bool mipmaps);
    void RebuildMipMap() override;
    void UploadTexture() override;
    int GetCubemapCount() const { return m_Depth; }

    static const char* GetTypeString() { return "CubemapArray"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// Bytes of a volume's mip chain; 0 for no levels.
uint64_t GetTexture3DSize(int mipCount, int width, int height, int depth, int format);
