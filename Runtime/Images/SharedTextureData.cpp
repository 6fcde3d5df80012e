#include "Runtime/Images/SharedTextureData.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

SharedTextureData::SharedTextureData(MemLabel label, int width, int height, int format, uint64_t imageSize,
                                     int imageCount, int mipCount, uint32_t flags)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if ((flags & kAllocateData) == 0)
        return;
    // Sizes come from texture files: a product that does not fit leaves the data empty rather than
    // allocating a wrapped-around size that later reads would overrun.
    uint64_t total = 0;
    if (imageCount < 0 || __builtin_mul_overflow(imageSize, static_cast<uint64_t>(imageCount), &total) ||
        __builtin_add_overflow(total, static_cast<uint64_t>(GetExtraAllocationBytes(format)), &total) ||
        total > static_cast<uint64_t>(PTRDIFF_MAX))
    {
        ErrorString(Format("SharedTextureData: image size %llu x %d images does not fit in memory",
                           static_cast<unsigned long long>(imageSize), imageCount)
                        .c_str());
        return;
    }
    m_Data.resize_uninitialized(static_cast<size_t>(total), true);
    if ((flags & kFillMask) != 0 && total != 0)
        memset(m_Data.data(), kFillByte, m_Data.size());
}

bool SharedTextureData::GetImageReference(int image, int mip, ImageReference& result)
{
    if (m_Data.empty() || IsCompressedFormat(m_Format))
        return false;
    if (image < 0 || image >= m_ImageCount || mip < 0 || mip >= m_MipCount || mip >= 32)
        return false;
    const uint64_t offset =
        static_cast<uint64_t>(image) * m_ImageSize + GetMipChainSize(m_Width, m_Height, m_Format, mip);
    const int width = std::max(1, m_Width >> mip);
    const int height = std::max(1, m_Height >> mip);
    // A level beyond the data (more levels asked than the image holds) is refused, not read past.
    if (offset + ::GetImageSize(width, height, m_Format) > m_Data.size())
        return false;
    result = ImageReference(width, height, GetRowBytes(width, m_Format), m_Format, m_Data.data() + offset);
    return true;
}
