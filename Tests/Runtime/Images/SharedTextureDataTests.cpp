// Shared pixel data: allocation flags, image views per image and mip level, and their refusals.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
SharedTextureData* MakeShared(int width, int height, int format, int imageCount, int mipCount, uint32_t flags)
{
    const uint64_t imageSize = GetMipChainSize(width, height, format, mipCount);
    return TARVO_NEW(SharedTextureData, kMemTexture)(kMemTexture, width, height, format, imageSize, imageCount,
                                                     mipCount, flags);
}
} // namespace

TEST(SharedTextureData, AllocationFlags)
{
    struct Case
    {
        uint32_t flags;
        size_t bytes;
        bool filled;
    };
    const uint64_t image = GetImageSize(8, 4, kTexFormatRGBA32);
    const Case cases[] = {
        {0x0FF, 0, false},             // no bit 8: no bytes even with a fill byte
        {0x100, image * 3 + 4, false}, // three images and the format's tail
        {0x101, image * 3 + 4, true},
    };
    for (const Case& c : cases)
    {
        SharedTextureData* data = MakeShared(8, 4, kTexFormatRGBA32, 3, 1, c.flags);
        EXPECT_EQ(data->GetRefCount(), 1);
        EXPECT_EQ(data->GetDataSize(), c.bytes) << c.flags;
        if (c.filled)
        {
            for (size_t i = 0; i < data->GetDataSize(); ++i)
                ASSERT_EQ(data->GetData()[i], 205) << i;
        }
        ImageReference view;
        EXPECT_EQ(data->GetImageReference(0, 0, view), c.bytes != 0) << c.flags;
        data->Release(kMemTexture);
    }

    // Block-compressed data has no tail and no views.
    SharedTextureData* compressed = MakeShared(8, 8, kTexFormatDXT5, 1, 1, 0x100);
    EXPECT_EQ(compressed->GetDataSize(), GetImageSize(8, 8, kTexFormatDXT5));
    ImageReference view;
    EXPECT_FALSE(compressed->GetImageReference(0, 0, view));
    compressed->Release(kMemTexture);
}

TEST(SharedTextureData, ImageViewsPerImageAndMip)
{
    SharedTextureData* data = MakeShared(64, 32, kTexFormatRGBA32, 2, 7, 0x100);
    const uint64_t imageSize = data->GetImageSize();
    struct Case
    {
        int image, mip, width, height;
        uint64_t offset;
    };
    const Case cases[] = {
        {0, 0, 64, 32, 0},
        {0, 2, 16, 8, (64 * 32 + 32 * 16) * 4}, // after the 64x32 and 32x16 levels
        {0, 6, 1, 1, GetMipChainSize(64, 32, kTexFormatRGBA32, 6)},
        {1, 2, 16, 8, imageSize + (64 * 32 + 32 * 16) * 4},
    };
    for (const Case& c : cases)
    {
        ImageReference view;
        ASSERT_TRUE(data->GetImageReference(c.image, c.mip, view)) << c.image << " " << c.mip;
        EXPECT_EQ(view.GetWidth(), c.width);
        EXPECT_EQ(view.GetHeight(), c.height);
        EXPECT_EQ(view.GetRowBytes(), c.width * 4);
        EXPECT_EQ(view.GetFormat(), kTexFormatRGBA32);
        EXPECT_EQ(view.GetImageData(), data->GetData() + c.offset);
    }
    // Images and levels the data does not hold are refused rather than read past its end.
    for (auto [image, mip] : {std::pair{2, 0}, {-1, 0}, {0, 7}, {0, -1}, {1, 31}})
    {
        ImageReference view;
        EXPECT_FALSE(data->GetImageReference(image, mip, view)) << image << " " << mip;
    }
    data->Release(kMemTexture);

    // An image size smaller than the levels asked for is refused too.
    SharedTextureData* shortData = TARVO_NEW(SharedTextureData, kMemTexture)(
        kMemTexture, 64, 32, kTexFormatRGBA32, GetImageSize(64, 32, kTexFormatRGBA32), 1, 7, 0x100);
    ImageReference view;
    EXPECT_TRUE(shortData->GetImageReference(0, 0, view));
    EXPECT_FALSE(shortData->GetImageReference(0, 1, view));
    shortData->Release(kMemTexture);
}

TEST(SharedTextureData, SizeThatOverflowsLeavesNoBytes)
{
    ConsoleCapture console;
    SharedTextureData* data =
        TARVO_NEW(SharedTextureData, kMemTexture)(kMemTexture, 8, 8, kTexFormatRGBA32, UINT64_MAX / 2, 3, 1, 0x101);
    EXPECT_EQ(data->GetDataSize(), 0u);
    EXPECT_TRUE(console.Contains("does not fit in memory"));
    data->Release(kMemTexture);
}
