#pragma once
// Pixel data a texture shares with the graphics device: reference counted (the count starts at 1),
// so uploads that still read it keep it alive after the texture lets go. The device drops its
// references through GfxDevice::ReleaseSharedTextureData (label kMemTexture).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Images/ImageBuffer.h"

#include <cstdint>

class SharedTextureData : public ThreadSharedObject
{
  public:
    // Flag bit 8: allocate the pixels (image size x image count and the format's extra tail bytes);
    // with it, a non-zero low byte fills them with kFillByte. Without it the data stays empty.
    enum : uint32_t
    {
        kAllocateData = 1u << 8,
        kFillMask = 0xFFu,
    };
    static constexpr uint8_t kFillByte = 205;

    SharedTextureData(MemLabel label, int width, int height, int format, uint64_t imageSize, int imageCount,
                      int mipCount, uint32_t flags);
    ~SharedTextureData() override = default;
    SharedTextureData(const SharedTextureData&) = delete;
    SharedTextureData& operator=(const SharedTextureData&) = delete;

    // The view of one mip level of one image. False (and the view untouched) when there are no
    // bytes, the format is block-compressed, or the image or level lies outside the data.
    bool GetImageReference(int image, int mip, ImageReference& result);

    // Makes the record a view of memory someone else owns (staging memory of a streamed upload).
    void AssignExternalData(uint8_t* data, size_t size) { m_Data.assign_external(data, data + size); }

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }

  private:
    dynamic_array<uint8_t> m_Data;
    int m_Width;
    int m_Height;
    int m_Format;
    uint64_t m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};
